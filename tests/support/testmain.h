#pragma once

#include "application.h"

namespace fwtest {
// The runtime made by the test main (lumivar_test_main).
fw::Runtime& TheRuntime();
}  // namespace fwtest
