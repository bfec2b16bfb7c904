// main() for GUI tests: makes the framework's runtime (a QApplication on the
// offscreen platform unless another is asked for), keeps the print system
// away from the machine's printers, runs the tests, and destroys the windows
// while Qt still runs.

#include "testmain.h"

#include "printservice.h"
#include "window.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <memory>

namespace {
fw::Runtime* g_runtime = nullptr;
}

fw::Runtime& fwtest::TheRuntime() { return *g_runtime; }

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // No test prints on the machine's own printers.
    fwtest::PrivatePrintService::Isolate();
    auto runtime = std::make_unique<fw::Runtime>(argc, argv);
    g_runtime = runtime.get();
    const int result = RUN_ALL_TESTS();
    fw::DestroyImplicitWindows();
    g_runtime = nullptr;
    runtime.reset();
    return result;
}
