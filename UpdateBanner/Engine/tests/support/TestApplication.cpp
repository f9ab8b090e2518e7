#include <QNetworkProxy>

#include "TestSupport/QtTestApplication.h"

namespace {

// Nothing stands between the engine and the loopback server.
class EngineTestApplication : public vx::testing::QtTestApplication {
 protected:
  void afterApplication() override { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new EngineTestApplication);

}  // namespace
