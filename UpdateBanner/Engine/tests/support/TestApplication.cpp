// Every test program of the engine runs inside a QApplication, with no proxy between it and the
// loopback server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QNetworkProxy>

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "UpdateEngineTests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
  }
  void TearDown() override { delete app_; }

 private:
  QApplication* app_ = nullptr;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
