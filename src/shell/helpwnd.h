#pragma once

// The help window: one editable text area filling a resizable window, holding
// the program's help text. It carries the shared menu bar and handles the
// Window menu's Control item.

#include "controls.h"
#include "menu.h"
#include "menubar1.h"
#include "window.h"

class helpWnd : public MenuBarWindow {
public:
    static constexpr const char* kClassName = "helpWnd.helpWnd";

    // Sets the window's event table: the window events it handles, each
    // bound to its handler.
    helpWnd();

    // The current help window, created and built on first reference.
    static helpWnd& Instance();

    // The stored settings of the window (by its class name) or of one of its
    // controls (by the control's name); raises NilObjectException otherwise.
    static const fw::PropertyList& StoredList(const QString& name);

    void Layout() override;
    void CreateControls0() override;

    // The control: the name it is registered under, with its class, and its
    // accessor.
    static constexpr fw::ControlName<fw::TextArea> kEditField1{"EditField1"};
    fw::Ref<fw::TextArea> EditField1() const { return ControlAs(kEditField1); }

    // The menu items' accessors are MenuBarWindow's.
    void AddMenuHandlers() override;
    // Window > Control: shows the main window; the help window stays open.
    virtual bool ControlItem_Action();

    QString ClassName() const override { return QStringLiteral("helpWnd"); }
};
