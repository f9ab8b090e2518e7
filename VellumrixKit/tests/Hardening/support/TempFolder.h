#pragma once

#include "TestSupport/TempFolder.h"

namespace vx::hardening {

using testing::TempFolder;
using testing::writeFile;

}  // namespace vx::hardening
