#pragma once

// The program's start-up and its application object.
//
// The road, in order: the runtime (Qt application) is created; Main runs
// EarlyStartup (high-DPI declaration, file types, the application object with
// its version data and menu bar), hands LateStartup to the runtime and runs
// the event loop. LateStartup runs as the loop starts and opens the default
// window, the about window, as the splash. The loop returns when the program
// quits; the runtime's finalisers then destroy the windows and the
// application object.

#include "application.h"

#include <QString>

#include <functional>

namespace fw {
class Runtime;
}

class Lumivar : public fw::Application {
public:
    static constexpr const char* kClassName = "Lumivar";

    // Runs once, right after the object is created; sets nothing.
    virtual void Constructor();

    // The application class handles no application event.
    bool IsEventImplemented(const QString& eventName) const override;
};

// Exit code of a start that failed (the failure has been shown to the user).
inline constexpr int kStartupFailedExitCode = 1;

// Process entry: creates the runtime, runs Main, runs the finalisers and
// returns the exit code. Reads no command-line argument of its own (Qt sees
// them, as it sees every program's).
int LumivarMain(int argc, char** argv);

// Start-up and the event loop on an existing runtime. Returns the code given
// to Quit, or kStartupFailedExitCode when a start-up step raised: the
// exception is shown by the unhandled-exception routine and the loop is not
// entered (or is left at once).
int Main(fw::Runtime& runtime);

// Main's road with its two steps given: `earlyStartup` runs first; when it
// completes, `lateStartup` runs as the event loop starts. Either step raising
// is a failed start.
int RunStartup(fw::Runtime& runtime, const std::function<void()>& earlyStartup, std::function<void()> lateStartup);

void EarlyStartup();
// Builds the program's file types.
void InitFileTypes();
// Creates the application object, sets its version data and menu bar and
// hands it to the framework.
void NewAppInstance();
// The application object handles no menu command: registers nothing.
void ApplicationAddMenuHandlers();
void LateStartup();
// Opens the default window: the about window, which shows itself.
void MakeDefaultView();
