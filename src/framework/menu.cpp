#include "menu.h"

#include "application.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace fw {

namespace {

// The standard Edit items act on the focused text control.
void EditFocusedText(const QString& itemName) {
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        const bool writable = !line->isReadOnly();
        if (itemName == QLatin1String("EditUndo") && writable) line->undo();
        else if (itemName == QLatin1String("EditCut") && writable) line->cut();
        else if (itemName == QLatin1String("EditCopy")) line->copy();
        else if (itemName == QLatin1String("EditPaste") && writable) line->paste();
        else if (itemName == QLatin1String("EditClear") && writable) line->del();
        else if (itemName == QLatin1String("EditSelectAll")) line->selectAll();
        return;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
        const bool writable = !text->isReadOnly();
        if (itemName == QLatin1String("EditUndo") && writable) text->undo();
        else if (itemName == QLatin1String("EditCut") && writable) text->cut();
        else if (itemName == QLatin1String("EditCopy")) text->copy();
        else if (itemName == QLatin1String("EditPaste") && writable) text->paste();
        else if (itemName == QLatin1String("EditClear") && writable) {
            QTextCursor cursor = text->textCursor();
            cursor.removeSelectedText();
            text->setTextCursor(cursor);
        } else if (itemName == QLatin1String("EditSelectAll")) {
            text->selectAll();
        }
    }
}

}  // namespace

MenuItem::MenuItem() = default;
MenuItem::~MenuItem() = default;

void MenuItem::Touch() {
    MenuItem* root = this;
    while (root->parent_ != nullptr) root = root->parent_;
    ++root->revision_;
}

void MenuItem::SetName(const QString& name) {
    name_ = name;
    Touch();
}
void MenuItem::SetText(const QString& text) {
    text_ = text;
    Touch();
}
void MenuItem::SetCommandKey(const QString& key) {
    commandKey_ = key;
    Touch();
}
void MenuItem::SetAutoEnable(bool v) {
    autoEnable_ = v;
    Touch();
}
void MenuItem::SetEnabled(bool v) {
    enabled_ = v;
    Touch();
}
void MenuItem::SetVisible(bool v) {
    visible_ = v;
    Touch();
}

void MenuItem::AddMenu(std::unique_ptr<MenuItem> child) {
    if (!child) throw NilObjectException(QStringLiteral("The menu item to add does not exist."));
    child->parent_ = this;
    children_.push_back(std::move(child));
    Touch();
}

Ref<MenuItem> MenuItem::Child(const QString& name) const {
    for (const auto& c : children_) {
        if (c->Name() == name) return Ref<MenuItem>(c.get());
    }
    return Ref<MenuItem>(nullptr, QStringLiteral("menu item \"%1\"").arg(name));
}

Ref<MenuItem> MenuItem::Lookup(const QString& name) const {
    for (const auto& c : children_) {
        if (c->Name() == name) return Ref<MenuItem>(c.get());
        if (Ref<MenuItem> found = c->Lookup(name)) return found;
    }
    return Ref<MenuItem>(nullptr, QStringLiteral("menu item \"%1\"").arg(name));
}

MenuItem& MenuItem::Item(std::size_t index) const {
    if (index >= children_.size()) {
        throw OutOfBoundsException(QStringLiteral("Menu item %1 is outside 0 to %2.")
                                       .arg(index)
                                       .arg(static_cast<qlonglong>(children_.size()) - 1));
    }
    return *children_[index];
}

void MenuItem::Event_Action() { EditFocusedText(name_); }

void QuitMenuItem::Event_Action() { Quit(0); }

void PrefsMenuItem::Event_Action() {}

}  // namespace fw
