#pragma once
// Every widget test program of the application runs inside one QApplication, offscreen, in
// en_US: numbers group as "1,048,575" whatever the machine's locale. Included once per test
// folder (its support/TestApplication.cpp).

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <QApplication>
#include <QLocale>
#include <cerrno>
#include <clocale>

namespace vx::testing {

class WidgetTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setlocale(LC_ALL, "C.UTF-8");
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("en_US", &status);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The program's own name: a lock file held by a test names it, as the program's does.
    static int argc = 1;
    static char* argv[] = {program_invocation_name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

 private:
  QApplication* app_ = nullptr;
};

inline ::testing::Environment* const widgetTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new WidgetTestEnvironment);

}  // namespace vx::testing
