#include "menubar1.h"

namespace {

std::shared_ptr<MenuBar1>& SharedBar() {
    static std::shared_ptr<MenuBar1> bar;
    return bar;
}

}  // namespace

std::shared_ptr<MenuBar1> MenuBar1::Instance() {
    std::shared_ptr<MenuBar1>& shared = SharedBar();
    if (shared) return shared;
    auto bar = std::make_shared<MenuBar1>();
    bar->Constructor();  // kept only once fully built
    shared = bar;
    return shared;
}

void MenuBar1::Constructor() {
    Untitled0();
    Untitled1();
    Untitled2();
}

void MenuBar1::Describe(fw::MenuItem& item, const char* name, const QString& text, const char* commandKey) {
    item.SetName(QString::fromLatin1(name));
    item.SetAutoEnable(true);
    item.SetText(text);
    item.SetVisible(true);
    if (commandKey != nullptr) item.SetCommandKey(QString::fromLatin1(commandKey));
}

void MenuBar1::AddEntry(const char* menuName, std::unique_ptr<fw::MenuItem> entry) {
    fw::Ref<fw::MenuItem> menu = Child(QString::fromLatin1(menuName));
    menu->AddMenu(std::move(entry));
}

namespace {

template <class T>
std::unique_ptr<fw::MenuItem> NewItem() {
    return std::make_unique<T>();
}

}  // namespace

void MenuBar1::Untitled0() {
    auto menu = NewItem<fw::MenuItem>();
    Describe(*menu, "FileMenu", QStringLiteral("&File"), "");
    AddMenu(std::move(menu));

    auto quit = NewItem<fw::QuitMenuItem>();
    Describe(*quit, "FileQuit", QStringLiteral("E&xit"), "");
    AddEntry("FileMenu", std::move(quit));

    auto about = NewItem<fw::PrefsMenuItem>();
    Describe(*about, "AboutItem", QStringLiteral("About Bifactor Lumivar"), "");
    AddEntry("FileMenu", std::move(about));
}

void MenuBar1::Untitled1() {
    auto menu = NewItem<fw::MenuItem>();
    Describe(*menu, "EditMenu", QStringLiteral("&Edit"), "");
    AddMenu(std::move(menu));

    struct Entry {
        const char* name;
        const char* text;
        const char* commandKey;  // nullptr: not assigned (separators)
    };
    static constexpr Entry kEntries[] = {
        {"EditUndo", "&Undo", "Ctrl+Z"},   {"UntitledMenu1", "-", nullptr},
        {"EditCut", "Cu&t", "Ctrl+X"},     {"EditCopy", "&Copy", "Ctrl+C"},
        {"EditPaste", "&Paste", "Ctrl+V"}, {"EditClear", "&Delete", ""},
        {"UntitledMenu0", "-", nullptr},   {"EditSelectAll", "Select &All", "Ctrl+A"},
    };
    for (const Entry& e : kEntries) {
        auto item = NewItem<fw::MenuItem>();
        Describe(*item, e.name, QString::fromLatin1(e.text), e.commandKey);
        AddEntry("EditMenu", std::move(item));
    }
}

void MenuBar1::Untitled2() {
    auto menu = NewItem<fw::MenuItem>();
    Describe(*menu, "InfoMenu", QStringLiteral("Window"), "");
    AddMenu(std::move(menu));

    auto control = NewItem<fw::MenuItem>();
    Describe(*control, "ControlItem", QStringLiteral("Control"), "");
    AddEntry("InfoMenu", std::move(control));

    auto info = NewItem<fw::MenuItem>();
    Describe(*info, "InfoItem", QStringLiteral("Info"), "");
    AddEntry("InfoMenu", std::move(info));
}

// --- MenuBarWindow ---

fw::Ref<fw::MenuItem> MenuBarWindow::InfoMenu() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("InfoMenu"));
}
fw::Ref<fw::MenuItem> MenuBarWindow::InfoItem() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("InfoItem"));
}
fw::Ref<fw::MenuItem> MenuBarWindow::ControlItem() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("ControlItem"));
}
fw::Ref<fw::MenuItem> MenuBarWindow::EditMenu() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditMenu"));
}
fw::Ref<fw::MenuItem> MenuBarWindow::EditSelectAll() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditSelectAll"));
}
fw::Ref<fw::MenuItem> MenuBarWindow::UntitledMenu0() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("UntitledMenu0"));
}
fw::Ref<fw::MenuItem> MenuBarWindow::EditClear() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditClear"));
}
fw::Ref<fw::MenuItem> MenuBarWindow::EditPaste() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditPaste"));
}
fw::Ref<fw::MenuItem> MenuBarWindow::EditCopy() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditCopy"));
}
fw::Ref<fw::MenuItem> MenuBarWindow::EditCut() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditCut"));
}
fw::Ref<fw::MenuItem> MenuBarWindow::UntitledMenu1() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("UntitledMenu1"));
}
fw::Ref<fw::MenuItem> MenuBarWindow::EditUndo() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditUndo"));
}
fw::Ref<fw::MenuItem> MenuBarWindow::FileMenu() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("FileMenu"));
}
fw::Ref<fw::PrefsMenuItem> MenuBarWindow::AboutItem() const {
    return MenuBarItem<fw::PrefsMenuItem>(*this, QStringLiteral("AboutItem"));
}
fw::Ref<fw::QuitMenuItem> MenuBarWindow::FileQuit() const {
    return MenuBarItem<fw::QuitMenuItem>(*this, QStringLiteral("FileQuit"));
}
