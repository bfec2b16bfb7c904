#include "startup.h"

#include "aboutwnd.h"
#include "filetypes1.h"
#include "guard.h"
#include "menubar1.h"
#include "product.h"

#include <exception>
#include <memory>

void Lumivar::Constructor() {}

bool Lumivar::IsEventImplemented(const QString&) const { return false; }

int LumivarMain(int argc, char** argv) {
    fw::Runtime runtime(argc, argv);
    return _Main(runtime);
    // The runtime's destructor runs the finalisers.
}

int _Main(fw::Runtime& runtime) { return _RunStartup(runtime, &_EarlyStartup, &_LateStartup); }

int _RunStartup(fw::Runtime& runtime, const std::function<void()>& earlyStartup,
                std::function<void()> lateStartup) {
    try {
        earlyStartup();
    } catch (...) {
        fw::UnhandledException(std::current_exception());
        return kStartupFailedExitCode;
    }

    bool lateStartupFailed = false;
    runtime._RunFrameworkInitialization([&lateStartupFailed, step = std::move(lateStartup)] {
        try {
            step();
        } catch (...) {
            // Without its first window the program would run on with nothing
            // on screen: show the failure and end with a failure code.
            lateStartupFailed = true;
            fw::UnhandledException(std::current_exception());
            fw::Quit(kStartupFailedExitCode);
        }
    });
    const int exitCode = runtime.Run();
    return lateStartupFailed ? kStartupFailedExitCode : exitCode;
}

void _EarlyStartup() {
    fw::Application::_SetSupportsHiDPI(true);
    _InitFileTypes();
    _NewAppInstance();
    _ApplicationAddMenuHandlers();
}

void _InitFileTypes() { FileTypes1::_Initialize(); }

void _NewAppInstance() {
    auto app = std::make_unique<Lumivar>();
    app->Constructor();
    app->_x_SetVersionData(3, 1, 0, 0, 3, QString::fromUtf16(product::kCopyrightNotice),
                           QStringLiteral("3.1"), QStringLiteral("Lumivar"));
    app->SetMenuBar(MenuBar1::Instance());
    fw::_RuntimeRegisterAppObject(std::move(app));
}

void _ApplicationAddMenuHandlers() {}

void _LateStartup() { _MakeDefaultView(); }

void _MakeDefaultView() { (void)AboutWnd::Instance(); }
