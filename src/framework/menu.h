#pragma once

// Menus: MenuItem, its framework subclasses QuitMenuItem and PrefsMenuItem,
// and MenuBar. A menu bar is a tree of plain data; every window that holds it
// shows its own Qt menu bar built from it.
//
// Routing: choosing an item while a window is in front runs that window's
// handler registered for the item's Name (Window::AddMenuHandler); when there
// is none, or it returns false, the item's class action (Event_Action) runs.
// A plain MenuItem's class action does nothing, except for the standard Edit
// items, which act on the focused text control by Name: EditUndo, EditCut,
// EditCopy, EditPaste, EditClear (delete the selection), EditSelectAll.

#include "control.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace fw {

class MenuItem {
public:
    MenuItem();
    virtual ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    const QString& Name() const { return name_; }
    void SetName(const QString& name);
    // The caption; "&" marks the access key, "-" makes a separator line.
    const QString& Text() const { return text_; }
    void SetText(const QString& text);
    bool IsSeparator() const { return text_ == QStringLiteral("-"); }
    // The shortcut as text ("Ctrl+Z"); empty = none.
    const QString& CommandKey() const { return commandKey_; }
    void SetCommandKey(const QString& key);
    bool AutoEnable() const { return autoEnable_; }
    void SetAutoEnable(bool v);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);

    // Appends `child` after the existing children. Raises NilObjectException
    // for a nil child.
    void AddMenu(std::unique_ptr<MenuItem> child);
    // The direct child named `name`, or nil.
    Ref<MenuItem> Child(const QString& name) const;
    // The item named `name` anywhere below this one, or nil.
    Ref<MenuItem> Lookup(const QString& name) const;
    std::size_t Count() const { return children_.size(); }
    // The child at `index`; raises OutOfBoundsException outside 0..Count()-1.
    MenuItem& Item(std::size_t index) const;
    MenuItem* Parent() const { return parent_; }

    // The class action, run when the item is chosen and the front window has
    // no handler for it (or its handler returned false).
    virtual void Event_Action();
    virtual QString ClassName() const { return QStringLiteral("MenuItem"); }

    // Changes anywhere in the tree bump the root's revision, so that windows
    // rebuild their Qt menu bars.
    std::uint64_t Revision() const { return revision_; }

private:
    void Touch();

    QString name_, text_, commandKey_;
    bool autoEnable_ = true, enabled_ = true, visible_ = true;
    std::vector<std::unique_ptr<MenuItem>> children_;
    MenuItem* parent_ = nullptr;
    std::uint64_t revision_ = 1;
};

// Class action: quits the application with exit code 0.
class QuitMenuItem : public MenuItem {
public:
    void Event_Action() override;
    QString ClassName() const override { return QStringLiteral("QuitMenuItem"); }
};

// Class action: opens the program's preferences; this program has none, so
// it does nothing.
class PrefsMenuItem : public MenuItem {
public:
    void Event_Action() override;
    QString ClassName() const override { return QStringLiteral("PrefsMenuItem"); }
};

// The root of a menu tree: its children are the menus.
class MenuBar : public MenuItem {
public:
    QString ClassName() const override { return QStringLiteral("MenuBar"); }
};

}  // namespace fw
