#pragma once
// Every widget test program of the application runs inside one QApplication in en_US: numbers
// group as "1,048,575" whatever the machine's locale. Included once per test folder (its
// support/TestApplication.cpp).

#include <unicode/uloc.h>

#include <QLocale>
#include <clocale>

#include "TestSupport/QtTestApplication.h"

namespace vx::testing {

class WidgetTestEnvironment : public QtTestApplication {
 protected:
  void beforeApplication() override {
    std::setlocale(LC_ALL, "C.UTF-8");
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("en_US", &status);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
};

inline ::testing::Environment* const widgetTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new WidgetTestEnvironment);

}  // namespace vx::testing
