#pragma once
// One QApplication for a whole test program, made before the first test under the program's own
// name (a lock file a test holds names it, as the program's does) and offscreen unless the run
// asks for another platform. A test folder registers it, or a subclass, from its support files.

#include <gtest/gtest.h>

#include <QApplication>
#include <cerrno>
#include <memory>

namespace vx::testing {

class QtTestApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    beforeApplication();
    static int argc = 1;
    static char* argv[] = {program_invocation_name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    afterApplication();
  }
  void TearDown() override { app_.reset(); }

 protected:
  virtual void beforeApplication() {}
  virtual void afterApplication() {}

 private:
  std::unique_ptr<QApplication> app_;
};

}  // namespace vx::testing
