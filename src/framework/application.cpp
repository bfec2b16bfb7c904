#include "application.h"

#include "dialogservice.h"
#include "guard.h"
#include "menu.h"
#include "printing.h"
#include "qtdialogs.h"
#include "window.h"

#include <QApplication>
#include <QTimer>

#include <utility>

namespace fw {

namespace {

struct RuntimeState {
    QApplication* ownedApp = nullptr;
    bool installedDialogs = false;
    bool installedPrinter = false;
    QtDialogService qtDialogs;
    QtPrinterDialogService qtPrinter;
    std::function<void()> lateStartup;
};

RuntimeState* g_runtime = nullptr;
std::unique_ptr<Application> g_app;
bool g_quitRequested = false;
int g_exitCode = 0;
int g_beeps = 0;
bool g_hiDpi = false;
bool g_inMainLoop = false;

}  // namespace

Runtime::Runtime(int& argc, char** argv) {
    auto* state = new RuntimeState;
    if (QCoreApplication::instance() == nullptr) {
        state->ownedApp = new QApplication(argc, argv);
    }
    // The program ends only when it asks to (Quit); hiding the splash before
    // the main window shows must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    if (CurrentDialogService() == nullptr) {
        SetDialogService(&state->qtDialogs);
        state->installedDialogs = true;
    }
    if (CurrentPrinterDialogService() == nullptr) {
        SetPrinterDialogService(&state->qtPrinter);
        state->installedPrinter = true;
    }
    g_runtime = state;
}

Runtime::~Runtime() {
    // Finalisers: windows and the application object go while Qt still runs.
    _DestroyImplicitWindows();
    _DestroyAppObject();
    RuntimeState* state = g_runtime;
    g_runtime = nullptr;
    if (state == nullptr) return;
    if (state->installedDialogs && CurrentDialogService() == &state->qtDialogs) SetDialogService(nullptr);
    if (state->installedPrinter && CurrentPrinterDialogService() == &state->qtPrinter) {
        SetPrinterDialogService(nullptr);
    }
    delete state->ownedApp;
    delete state;
}

void Runtime::_RunFrameworkInitialization(std::function<void()> callback) {
    if (g_runtime != nullptr) g_runtime->lateStartup = std::move(callback);
}

int Runtime::Run() {
    if (g_runtime != nullptr && g_runtime->lateStartup) {
        // Runs as the first thing the event loop does.
        QTimer::singleShot(0, [] {
            if (g_runtime == nullptr) return;
            std::function<void()> callback = std::move(g_runtime->lateStartup);
            g_runtime->lateStartup = nullptr;
            if (callback) Guard(callback);
        });
    }
    if (g_quitRequested) {
        // Quit was asked for before the loop started: honour it.
        return g_exitCode;
    }
    g_inMainLoop = true;
    const int code = QCoreApplication::exec();
    g_inMainLoop = false;
    return g_quitRequested ? g_exitCode : code;
}

void Quit(int exitCode) {
    g_quitRequested = true;
    g_exitCode = exitCode;
    // Only the running main loop is told; outside it (tests driving windows
    // directly) the request is recorded, and Run() honours it.
    if (g_inMainLoop) QCoreApplication::exit(exitCode);
}

bool QuitRequested() noexcept { return g_quitRequested; }
int QuitExitCode() noexcept { return g_exitCode; }
void _ResetQuitRequest() noexcept {
    g_quitRequested = false;
    g_exitCode = 0;
}

void Beep() {
    ++g_beeps;
    QApplication::beep();
}

int BeepCount() noexcept { return g_beeps; }

Application::Application() = default;
Application::~Application() = default;

void Application::_x_SetVersionData(std::int64_t majorVersion, std::int64_t minorVersion,
                                    std::int64_t bugVersion, std::int64_t nonReleaseVersion,
                                    std::int64_t stageCode, const QString& longVersion,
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

void Application::_SetSupportsHiDPI(bool supported) { g_hiDpi = supported; }
bool Application::SupportsHiDPI() { return g_hiDpi; }

bool Application::IsEventImplemented(const QString&) const { return false; }

void _RuntimeRegisterAppObject(std::unique_ptr<Application> app) { g_app = std::move(app); }
Application* App() noexcept { return g_app.get(); }
void _DestroyAppObject() noexcept { g_app.reset(); }

}  // namespace fw
