#include "helpwnd.h"

#include "controlwnd.h"
#include "helptext.h"
#include "menubar1.h"
#include "setproperties.h"

namespace {

const fw::PropertyList& WindowList() {
    static const fw::PropertyList list = fw::PropertyListBuilder()
                                             .Integer("Width", 600)
                                             .Integer("Height", 800)
                                             .Integer("MinimumWidth", 64)
                                             .Integer("MinimumHeight", 64)
                                             .Integer("MaximumWidth", 800)
                                             .Integer("MaximumHeight", 900)
                                             .Enum64("Type", 0)
                                             .Text("Title", QStringLiteral("Lumivar Info"))
                                             .Boolean("HasCloseButton", true)
                                             .Boolean("HasMaximizeButton", false)
                                             .Boolean("HasMinimizeButton", true)
                                             .Boolean("HasFullScreenButton", false)
                                             .Boolean("Resizeable", true)
                                             .Boolean("Composite", false)
                                             .Integer("MacProcID", 0)
                                             .Boolean("FullScreen", false)
                                             .Enum64("DefaultLocation", 3)
                                             .Boolean("Visible", true)
                                             .Boolean("HasBackgroundColor", true)
                                             .Colour("BackgroundColor", fw::kWhite)
                                             .Boolean("MenuBarVisible", true)
                                             .Boolean("LiveResize", false)
                                             .Build();
    return list;
}

const fw::PropertyList& EditField1List() {
    static const fw::PropertyList list =
        fw::PropertyListBuilder()
            .ControlHead(QStringLiteral("EditField1"), -1, -1, 600, 800, true, true, true, true, 0, true)
            .Colour("BackgroundColor", fw::kWhite)
            .Boolean("HasBorder", true)
            .Boolean("Enabled", true)
            .Text("Format", QString())
            .Text("Tooltip", QString())
            .Boolean("HideSelection", true)
            .Double("LineHeight", 0.0)
            .Double("LineSpacing", 1.0)
            .Boolean("Multiline", true)
            .Boolean("HasHorizontalScrollbar", false)
            .Boolean("HasVerticalScrollbar", true)
            .Boolean("AllowStyledText", false)
            .Colour("TextColor", fw::kBlack)
            .Boolean("Transparent", true)
            .Boolean("AllowFocusRing", true)
            .Boolean("Visible", true)
            .Boolean("Bold", false)
            .Boolean("Italic", false)
            .Text("FontName", QStringLiteral("System"))
            .Single("FontSize", 12.0F)
            .Enum8("FontUnit", 0)
            .Boolean("Underline", false)
            .Text("Value", QString::fromUtf8(HelpTextUtf8()))
            .Boolean("AllowTabs", false)
            .Enum64("TextAlignment", 0)
            .Boolean("AllowSpellChecking", false)
            .Integer("MaximumCharactersAllowed", 0)
            .Text("ValidationMask", QString())
            .Boolean("ReadOnly", false)
            .Text("DataSource", QString())
            .Text("DataField", QString())
            .Text("InitialParent", QString())
            .Build();
    return list;
}

}  // namespace

const fw::PropertyList& helpWnd::StoredList(const QString& name) {
    if (name == QLatin1String("helpWnd")) return WindowList();
    if (name == QLatin1String("EditField1")) return EditField1List();
    throw fw::NilObjectException(QStringLiteral("The help window has no stored list \"%1\".").arg(name));
}

helpWnd& helpWnd::Instance() {
    return fw::GetImplicitWindow<helpWnd>(QString::fromLatin1(kClassName));
}

void helpWnd::Layout() {
    SetMenuBar(MenuBar1::Instance());
    fw::_SetProperties(*this, WindowList());
}

void helpWnd::_CreateControls0() {
    _AddControl(QStringLiteral("EditField1"), std::make_unique<fw::TextArea>());
    fw::_SetProperties(EditField1(), EditField1List());
}

fw::Ref<fw::TextArea> helpWnd::EditField1() const {
    return ControlAs<fw::TextArea>(QStringLiteral("EditField1"));
}

fw::Ref<fw::MenuItem> helpWnd::InfoMenu() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("InfoMenu")); }
fw::Ref<fw::MenuItem> helpWnd::InfoItem() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("InfoItem")); }
fw::Ref<fw::MenuItem> helpWnd::ControlItem() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("ControlItem"));
}
fw::Ref<fw::MenuItem> helpWnd::EditMenu() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditMenu")); }
fw::Ref<fw::MenuItem> helpWnd::EditSelectAll() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditSelectAll"));
}
fw::Ref<fw::MenuItem> helpWnd::UntitledMenu0() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("UntitledMenu0"));
}
fw::Ref<fw::MenuItem> helpWnd::EditClear() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditClear")); }
fw::Ref<fw::MenuItem> helpWnd::EditPaste() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditPaste")); }
fw::Ref<fw::MenuItem> helpWnd::EditCopy() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditCopy")); }
fw::Ref<fw::MenuItem> helpWnd::EditCut() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditCut")); }
fw::Ref<fw::MenuItem> helpWnd::UntitledMenu1() const {
    return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("UntitledMenu1"));
}
fw::Ref<fw::MenuItem> helpWnd::EditUndo() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditUndo")); }
fw::Ref<fw::MenuItem> helpWnd::FileMenu() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("FileMenu")); }
fw::Ref<fw::PrefsMenuItem> helpWnd::AboutItem() const {
    return MenuBarItem<fw::PrefsMenuItem>(*this, QStringLiteral("AboutItem"));
}
fw::Ref<fw::QuitMenuItem> helpWnd::FileQuit() const {
    return MenuBarItem<fw::QuitMenuItem>(*this, QStringLiteral("FileQuit"));
}

void helpWnd::AddMenuHandlers() {
    _AddMenuHandler(QStringLiteral("ControlItem"), this, &helpWnd::_ControlItem_Action);
}

bool helpWnd::_ControlItem_Action() {
    ControlWnd::Instance().Show();
    return true;
}

bool helpWnd::IsEventImplemented(const QString& eventName) const {
    return fw::EventNameIn(eventName, {"AddMenuHandlers", "CreateControls", "Layout"});
}
