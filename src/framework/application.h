#pragma once

// The application: the framework's runtime (Qt application, event loop, exit
// code), the program's application object with its version data and shared
// menu bar, and the process-wide services Quit and Beep.
//
// Start-up in outline (src/shell/startup.cpp has all of it, with what happens
// when a step raises):
//
//     fw::Runtime runtime(argc, argv);          // creates the Qt application
//     ... early start-up: the high-DPI declaration, the file types, then the
//     application object:
//     auto app = std::make_unique<Lumivar>();
//     app->Constructor();
//     app->_x_SetVersionData(3, 1, 0, 0, 3, notice, "3.1", "Lumivar");
//     app->SetMenuBar(MenuBar1::Instance());
//     fw::RuntimeRegisterAppObject(std::move(app));
//     runtime.RunFrameworkInitialization([] { LateStartup(); });
//     return runtime.Run();                      // the exit code given to Quit
//
// The runtime's destructor runs the finalisers: it destroys the implicit
// windows and the application object while the Qt application still exists.
// The runtime keeps the process's state (the Quit request, the application
// object, ...); without a runtime, Quit and the application object do nothing.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace fw {

class MenuBar;
struct RuntimeState;

// One per process. Creates the QApplication (or adopts one that already
// exists, as a test's main may have made), installs the Qt dialog services
// unless other services are installed already, and makes the program end only
// through Quit (closing or hiding the last window does not end it). On POSIX
// systems it ignores SIGXFSZ, so that a file-size limit fails a save instead
// of ending the program.
class Runtime {
public:
    Runtime(int& argc, char** argv);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The final-initialisation step: `callback` runs, inside the guard, once
    // the event loop has started. Only the latest callback is kept.
    void RunFrameworkInitialization(std::function<void()> callback);

    // The event loop. Returns when Quit is called, with Quit's exit code.
    int Run();

private:
    std::unique_ptr<RuntimeState> state_;
};

// Asks the application to end with `exitCode`: the event loop returns it.
// Outside a running loop it only records the request, which Run honours.
void Quit(int exitCode = 0);

// Sounds the platform's beep and counts it.
void Beep();

// The program's application object. A program derives its own class from it,
// creates one instance during start-up and registers it with
// RuntimeRegisterAppObject; the framework keeps it until the runtime ends.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Version data, in the order of the arguments.
    void _x_SetVersionData(std::int64_t majorVersion, std::int64_t minorVersion, std::int64_t bugVersion,
                           std::int64_t nonReleaseVersion, std::int64_t stageCode, const QString& longVersion,
                           const QString& shortVersion, const QString& packageInfo);
    std::int64_t MajorVersion() const { return majorVersion_; }
    std::int64_t MinorVersion() const { return minorVersion_; }
    std::int64_t BugVersion() const { return bugVersion_; }
    std::int64_t NonReleaseVersion() const { return nonReleaseVersion_; }
    std::int64_t StageCode() const { return stageCode_; }
    const QString& LongVersion() const { return longVersion_; }
    const QString& ShortVersion() const { return shortVersion_; }
    const QString& PackageInfo() const { return packageInfo_; }

    // The application's menu bar (shared with the windows that install it).
    void SetMenuBar(std::shared_ptr<fw::MenuBar> bar);
    fw::MenuBar* GetMenuBar() const { return menuBar_.get(); }

    // Declares that the program draws correctly at any screen scale. Qt 6 is
    // per-monitor aware already; the call records the declaration.
    static void SetSupportsHiDPI(bool supported);
    static bool SupportsHiDPI();

    // Whether the program's class handles the application event `eventName`.
    virtual bool IsEventImplemented(const QString& eventName) const;

private:
    std::int64_t majorVersion_ = 0;
    std::int64_t minorVersion_ = 0;
    std::int64_t bugVersion_ = 0;
    std::int64_t nonReleaseVersion_ = 0;
    std::int64_t stageCode_ = 0;
    QString longVersion_;
    QString shortVersion_;
    QString packageInfo_;
    std::shared_ptr<fw::MenuBar> menuBar_;
};

// Hands the application object to the framework, which keeps it until the
// runtime ends (or until DestroyAppObject).
void RuntimeRegisterAppObject(std::unique_ptr<Application> app);
// The registered application object, or nullptr.
Application* App() noexcept;
void DestroyAppObject() noexcept;

}  // namespace fw
