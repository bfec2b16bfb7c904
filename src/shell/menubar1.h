#pragma once

// The program's one menu bar: File (Exit, About), Edit (Undo, Cut, Copy,
// Paste, Delete, Select All) and Window (Control, Info). The application, the
// main window and the help window share the same instance.

#include "menu.h"
#include "window.h"

#include <memory>
#include <type_traits>

class MenuBar1 : public fw::MenuBar {
public:
    // The shared bar, built (with all three menus) on the first call. When the
    // building raises, nothing is kept and the next call builds anew.
    static std::shared_ptr<MenuBar1> Instance();

    // Builds the three menus on this bar: Untitled0, Untitled1, Untitled2.
    virtual void Constructor();
    // File menu.
    virtual void Untitled0();
    // Edit menu.
    virtual void Untitled1();
    // Window menu.
    virtual void Untitled2();

    QString ClassName() const override { return QStringLiteral("MenuBar1"); }

private:
    // Sets the settings every menu and entry gets, in stored order. A null
    // `commandKey` leaves the shortcut unassigned (the separators).
    static void Describe(fw::MenuItem& item, const char* name, const QString& text, const char* commandKey);
    // Appends `entry` to the menu `menuName`, looked up again among the bar's
    // direct children.
    void AddEntry(const char* menuName, std::unique_ptr<fw::MenuItem> entry);
};

// The item `name` of `window`'s menu bar as a T: the body of the windows'
// menu-item accessors. Raises NilObjectException when the window has no menu
// bar, IllegalCastException when the item is not a T; a name that is not in
// the bar gives a nil Ref.
template <class T>
fw::Ref<T> MenuBarItem(const fw::Window& window, const QString& name) {
    static_assert(std::is_base_of_v<fw::MenuItem, T>);
    fw::MenuBar* bar = window.GetMenuBar();
    if (bar == nullptr) throw fw::NilObjectException(QStringLiteral("The window has no menu bar."));
    fw::Ref<fw::MenuItem> item = bar->Lookup(name);
    if (item.IsNil()) return fw::Ref<T>(nullptr, QStringLiteral("menu item \"%1\"").arg(name));
    T* typed = dynamic_cast<T*>(item.get());
    if (typed == nullptr) {
        throw fw::IllegalCastException(
            QStringLiteral("The menu item \"%1\" is a %2, not the class asked for.").arg(name, item->ClassName()));
    }
    return fw::Ref<T>(typed);
}

// A window that carries the program's menu bar (the main window and the help
// window): the accessors of the bar's menus and items, one per menu and entry,
// named like it. Each gives the item of the window's current bar (nil when the
// bar lacks it) and raises NilObjectException when the window has no bar.
class MenuBarWindow : public fw::Window {
public:
    // Window menu
    virtual fw::Ref<fw::MenuItem> InfoMenu() const;
    virtual fw::Ref<fw::MenuItem> InfoItem() const;
    virtual fw::Ref<fw::MenuItem> ControlItem() const;
    // Edit menu
    virtual fw::Ref<fw::MenuItem> EditMenu() const;
    virtual fw::Ref<fw::MenuItem> EditSelectAll() const;
    virtual fw::Ref<fw::MenuItem> UntitledMenu0() const;
    virtual fw::Ref<fw::MenuItem> EditClear() const;
    virtual fw::Ref<fw::MenuItem> EditPaste() const;
    virtual fw::Ref<fw::MenuItem> EditCopy() const;
    virtual fw::Ref<fw::MenuItem> EditCut() const;
    virtual fw::Ref<fw::MenuItem> UntitledMenu1() const;
    virtual fw::Ref<fw::MenuItem> EditUndo() const;
    // File menu
    virtual fw::Ref<fw::MenuItem> FileMenu() const;
    virtual fw::Ref<fw::PrefsMenuItem> AboutItem() const;
    virtual fw::Ref<fw::QuitMenuItem> FileQuit() const;
};
