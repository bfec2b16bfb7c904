#include "application.h"

#include "dialogservice.h"
#include "guard.h"
#include "menu.h"
#include "printing.h"
#include "qtdialogs.h"
#include "testseam.h"
#include "window.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <utility>

namespace fw {

// Everything the runtime keeps for the process. The runtime owns it; the free
// functions below reach it through g_current while the runtime exists.
struct RuntimeState {
    std::unique_ptr<QApplication> ownedApp;  // when the runtime made the Qt application
    bool installedDialogs = false;
    bool installedPrinter = false;
    QtDialogService qtDialogs;
    QtPrinterDialogService qtPrinter;
    std::function<void()> lateStartup;
    std::unique_ptr<Application> app;  // the program's application object
    bool quitRequested = false;
    int exitCode = 0;
    int beeps = 0;
    bool hiDpi = false;
    bool inMainLoop = false;
};

namespace {

RuntimeState* g_current = nullptr;  // the state of the runtime that exists, if any

}  // namespace

Runtime::Runtime(int& argc, char** argv) : state_(std::make_unique<RuntimeState>()) {
#ifdef SIGXFSZ
    // Under a file-size limit (ulimit -f) a write past it would end the
    // program, results and all; ignored, the write fails with EFBIG and the
    // save reports "File too large".
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (QCoreApplication::instance() == nullptr) {
        state_->ownedApp = std::make_unique<QApplication>(argc, argv);
    }
    // The program ends only when it asks to (Quit); hiding the splash before
    // the main window shows must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    if (CurrentDialogService() == nullptr) {
        SetDialogService(&state_->qtDialogs);
        state_->installedDialogs = true;
    }
    if (CurrentPrinterDialogService() == nullptr) {
        SetPrinterDialogService(&state_->qtPrinter);
        state_->installedPrinter = true;
    }
    g_current = state_.get();
}

Runtime::~Runtime() {
    // Finalisers: windows and the application object go while Qt still runs.
    DestroyImplicitWindows();
    DestroyAppObject();
    if (state_->installedDialogs && CurrentDialogService() == &state_->qtDialogs) SetDialogService(nullptr);
    if (state_->installedPrinter && CurrentPrinterDialogService() == &state_->qtPrinter) {
        SetPrinterDialogService(nullptr);
    }
    state_->ownedApp.reset();
    g_current = nullptr;
}

void Runtime::RunFrameworkInitialization(std::function<void()> callback) { state_->lateStartup = std::move(callback); }

int Runtime::Run() {
    if (state_->lateStartup) {
        // Runs as the first thing the event loop does.
        QTimer::singleShot(0, [] {
            if (g_current == nullptr) return;
            std::function<void()> callback = std::move(g_current->lateStartup);
            g_current->lateStartup = nullptr;
            if (callback) Guard(callback);
        });
    }
    if (state_->quitRequested) {
        // Quit was asked for before the loop started: honour it.
        return state_->exitCode;
    }
    state_->inMainLoop = true;
    const int code = QCoreApplication::exec();
    state_->inMainLoop = false;
    return state_->quitRequested ? state_->exitCode : code;
}

void Quit(int exitCode) {
    if (g_current == nullptr) return;
    g_current->quitRequested = true;
    g_current->exitCode = exitCode;
    // Only the running main loop is told; outside it (tests driving windows
    // directly) the request is recorded, and Run() honours it.
    if (g_current->inMainLoop) QCoreApplication::exit(exitCode);
}

void Beep() {
    if (g_current != nullptr) ++g_current->beeps;
    QApplication::beep();
}

namespace testseam {

bool QuitRequested() noexcept { return g_current != nullptr && g_current->quitRequested; }
int QuitExitCode() noexcept { return g_current != nullptr ? g_current->exitCode : 0; }
void ResetQuitRequest() noexcept {
    if (g_current == nullptr) return;
    g_current->quitRequested = false;
    g_current->exitCode = 0;
}
int BeepCount() noexcept { return g_current != nullptr ? g_current->beeps : 0; }

}  // namespace testseam

Application::Application() = default;
Application::~Application() = default;

void Application::_x_SetVersionData(std::int64_t majorVersion, std::int64_t minorVersion, std::int64_t bugVersion,
                                    std::int64_t nonReleaseVersion, std::int64_t stageCode, const QString& longVersion,
                                    const QString& shortVersion, const QString& packageInfo) {
    majorVersion_ = majorVersion;
    minorVersion_ = minorVersion;
    bugVersion_ = bugVersion;
    nonReleaseVersion_ = nonReleaseVersion;
    stageCode_ = stageCode;
    longVersion_ = longVersion;
    shortVersion_ = shortVersion;
    packageInfo_ = packageInfo;
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::setApplicationName(packageInfo);
        QCoreApplication::setApplicationVersion(
            QStringLiteral("%1.%2.%3").arg(majorVersion).arg(minorVersion).arg(bugVersion));
    }
}

void Application::SetMenuBar(std::shared_ptr<fw::MenuBar> bar) { menuBar_ = std::move(bar); }

void Application::SetSupportsHiDPI(bool supported) {
    if (g_current != nullptr) g_current->hiDpi = supported;
}
bool Application::SupportsHiDPI() { return g_current != nullptr && g_current->hiDpi; }

bool Application::IsEventImplemented(const QString&) const { return false; }

void RuntimeRegisterAppObject(std::unique_ptr<Application> app) {
    if (g_current != nullptr) g_current->app = std::move(app);
}
Application* App() noexcept { return g_current != nullptr ? g_current->app.get() : nullptr; }
void DestroyAppObject() noexcept {
    if (g_current != nullptr) g_current->app.reset();
}

}  // namespace fw
