/*
 * Registers the shared QApplication during static initialization, before gtest runs any test.
 */
#include "TestSupport/QtTestApplication.h"

namespace {

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new vx::testing::QtTestApplication);

}  // namespace
