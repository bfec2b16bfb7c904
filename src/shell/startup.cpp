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
    return Main(runtime);
    // The runtime's destructor runs the finalisers.
}

int Main(fw::Runtime& runtime) { return RunStartup(runtime, &EarlyStartup, &LateStartup); }

int RunStartup(fw::Runtime& runtime, const std::function<void()>& earlyStartup, std::function<void()> lateStartup) {
    try {
        earlyStartup();
    } catch (...) {
        fw::UnhandledException(std::current_exception());
        return kStartupFailedExitCode;
    }

    bool lateStartupFailed = false;
    runtime.RunFrameworkInitialization([&lateStartupFailed, step = std::move(lateStartup)] {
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

void EarlyStartup() {
    fw::Application::SetSupportsHiDPI(true);
    InitFileTypes();
    NewAppInstance();
    ApplicationAddMenuHandlers();
}

void InitFileTypes() { FileTypes1::Initialize(); }

void NewAppInstance() {
    auto app = std::make_unique<Lumivar>();
    app->Constructor();
    app->_x_SetVersionData(3, 1, 0, 0, 3, QString::fromUtf16(product::kCopyrightNotice), QStringLiteral("3.1"),
                           QStringLiteral("Lumivar"));
    app->SetMenuBar(MenuBar1::Instance());
    fw::RuntimeRegisterAppObject(std::move(app));
}

void ApplicationAddMenuHandlers() {}

void LateStartup() { MakeDefaultView(); }

void MakeDefaultView() { (void)AboutWnd::Instance(); }
