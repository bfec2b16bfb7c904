#pragma once

// The splash screen at start and the about box afterwards: a 512 x 512
// frameless window showing the large picture with a notice along its bottom
// edge. Its timer, a press of any mouse button or of any key (a modifier key
// alone is no key press) hides it and shows the main window.

#include "controls.h"
#include "window.h"

class AboutWnd : public fw::Window {
public:
    static constexpr const char* kClassName = "AboutWnd.AboutWnd";

    // Sets the window's event table: the window events it handles, each
    // bound to its handler.
    AboutWnd();

    // The current about window, created and built on first reference.
    static AboutWnd& Instance();

    // The stored settings of the window (by its class name) or of one of its
    // controls (by the control's name); raises NilObjectException otherwise.
    static const fw::PropertyList& StoredList(const QString& name);

    void Layout() override;
    void CreateControls0() override;

    // The controls, in creation order: the name each is registered under,
    // with its class, and its accessor.
    static constexpr fw::ControlName<fw::Label> kStaticText2{"StaticText2"};
    fw::Ref<fw::Label> StaticText2() const { return ControlAs(kStaticText2); }
    static constexpr fw::ControlName<fw::Timer> kTimer1{"Timer1"};
    fw::Ref<fw::Timer> Timer1() const { return ControlAs(kTimer1); }

    virtual void Timer1_Action(fw::Timer& timer);
    bool Event_MouseDown(std::int64_t x, std::int64_t y) override;
    bool Event_KeyDown(const QString& key) override;

    QString ClassName() const override { return QStringLiteral("AboutWnd"); }

private:
    // Hides this window and shows the main window (created on first use).
    void GiveWayToMainWindow();
};
