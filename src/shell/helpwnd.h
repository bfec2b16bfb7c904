#pragma once

// The help window: one editable text area filling a resizable window, holding
// the program's help text. It carries the shared menu bar and handles the
// Window menu's Control item.

#include "controls.h"
#include "menu.h"
#include "window.h"

class helpWnd : public fw::Window {
public:
    static constexpr const char* kClassName = "helpWnd.helpWnd";

    // The current help window, created and built on first reference.
    static helpWnd& Instance();

    // The stored settings of the window (by its class name) or of one of its
    // controls (by the control's name); raises NilObjectException otherwise.
    static const fw::PropertyList& StoredList(const QString& name);

    void Layout() override;
    void _CreateControls0() override;

    fw::Ref<fw::TextArea> EditField1() const;

    // Items of this window's menu bar (nil-checked: a window without a bar
    // raises NilObjectException).
    virtual fw::Ref<fw::MenuItem> InfoMenu() const;
    virtual fw::Ref<fw::MenuItem> InfoItem() const;
    virtual fw::Ref<fw::MenuItem> ControlItem() const;
    virtual fw::Ref<fw::MenuItem> EditMenu() const;
    virtual fw::Ref<fw::MenuItem> EditSelectAll() const;
    virtual fw::Ref<fw::MenuItem> UntitledMenu0() const;
    virtual fw::Ref<fw::MenuItem> EditClear() const;
    virtual fw::Ref<fw::MenuItem> EditPaste() const;
    virtual fw::Ref<fw::MenuItem> EditCopy() const;
    virtual fw::Ref<fw::MenuItem> EditCut() const;
    virtual fw::Ref<fw::MenuItem> UntitledMenu1() const;
    virtual fw::Ref<fw::MenuItem> EditUndo() const;
    virtual fw::Ref<fw::MenuItem> FileMenu() const;
    virtual fw::Ref<fw::PrefsMenuItem> AboutItem() const;
    virtual fw::Ref<fw::QuitMenuItem> FileQuit() const;

    void AddMenuHandlers() override;
    // Window > Control: shows the main window; the help window stays open.
    virtual bool _ControlItem_Action();

    bool IsEventImplemented(const QString& eventName) const override;
    QString ClassName() const override { return QStringLiteral("helpWnd"); }
};
