#pragma once

// What the start-up, menu and help-window tests share: a fixture that starts
// the program's windows from a clean slate, and lookups that never create a
// window.

#include "aboutwnd.h"
#include "controlwnd.h"
#include "helpwnd.h"
#include "scripteddialogs.h"
#include "startup.h"
#include "testmain.h"
#include "testseam.h"
#include "ui.h"

#include "application.h"
#include "window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace shelltest {

// The current window of a class, or nullptr; never creates one.
template <class T>
T* Existing() {
    return dynamic_cast<T*>(fw::CurrentImplicitWindow(QString::fromLatin1(T::kClassName)));
}

template <class T>
bool IsShown() {
    T* w = Existing<T>();
    return w != nullptr && w->IsShown();
}

// Top-level widgets of program windows of class T on screen.
template <class T>
int ShownWindowsOf() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && dynamic_cast<T*>(fw::Window::FromWidget(w)) != nullptr) ++n;
    }
    return n;
}

inline int ShownProgramWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && fw::Window::FromWidget(w) != nullptr) ++n;
    }
    return n;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    static void Clean() {
        fw::DestroyImplicitWindows();
        fw::DestroyAppObject();
        fw::testseam::ResetQuitRequest();
        QCoreApplication::processEvents();
    }

    // The start-up steps without the event loop: early start-up, then what
    // the loop runs first. Leaves the splash on screen.
    static AboutWnd& StartToSplash() {
        EarlyStartup();
        LateStartup();
        AboutWnd* about = Existing<AboutWnd>();
        if (about == nullptr) throw std::logic_error("no splash after start-up");
        (void)QTest::qWaitForWindowExposed(about->Widget());
        return *about;
    }

    // Start-up, then a click on the splash: the main window in front.
    static ControlWnd& StartToMainWindow() {
        AboutWnd& about = StartToSplash();
        fwtest::ClickWindow(about, QPoint(256, 256));
        ControlWnd* main = Existing<ControlWnd>();
        if (main == nullptr) throw std::logic_error("no main window after the splash");
        fwtest::ShowAndActivate(*main);
        return *main;
    }

    fwtest::ScriptedDialogs dialogs;
};

}  // namespace shelltest
