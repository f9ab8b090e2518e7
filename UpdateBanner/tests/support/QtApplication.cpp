#include "TestSupport/QtTestApplication.h"

namespace {

class BannerTestApplication : public vx::testing::QtTestApplication {
 protected:
  // The look the program has on every desktop, and so in the pictures the tests save.
  void afterApplication() override { QApplication::setStyle(QStringLiteral("Fusion")); }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new BannerTestApplication);

}  // namespace
