#include "aboutwnd.h"

#include "controlwnd.h"
#include "pictures.h"
#include "product.h"
#include "setproperties.h"

namespace {

const fw::PropertyList& WindowList() {
    static const fw::PropertyList list = fw::PropertyListBuilder()
                                             .Integer("Width", 512)
                                             .Integer("Height", 512)
                                             .Integer("MinimumWidth", 64)
                                             .Integer("MinimumHeight", 64)
                                             .Integer("MaximumWidth", 300)
                                             .Integer("MaximumHeight", 300)
                                             .Enum64("Type", 5)
                                             .Text("Title", QString())
                                             .Boolean("HasCloseButton", false)
                                             .Boolean("HasMaximizeButton", false)
                                             .Boolean("HasMinimizeButton", false)
                                             .Boolean("HasFullScreenButton", false)
                                             .Boolean("Resizeable", false)
                                             .Boolean("Composite", false)
                                             .Integer("MacProcID", 0)
                                             .Boolean("FullScreen", false)
                                             .Enum64("DefaultLocation", 2)
                                             .Boolean("Visible", true)
                                             .Boolean("HasBackgroundColor", false)
                                             .Colour("BackgroundColor", fw::kWhite)
                                             .Boolean("MenuBarVisible", true)
                                             .Boolean("LiveResize", false)
                                             .Build();
    return list;
}

const fw::PropertyList& StaticText2List() {
    static const fw::PropertyList list =
        fw::PropertyListBuilder()
            .ControlHead(QStringLiteral("StaticText2"), 0, 479, 512, 33, false, false, false, false, 3,
                         false)
            .Boolean("Enabled", true)
            .Text("Tooltip", QString())
            .Boolean("Multiline", false)
            .Boolean("Selectable", false)
            .Enum64("TextAlignment", 2)
            .Colour("TextColor", fw::Color{0x00, 0x7d, 0x80, 0x00})
            .Boolean("Transparent", true)
            .Text("Value", QString::fromUtf16(product::kCopyrightNotice))
            .Boolean("Visible", true)
            .Boolean("Bold", false)
            .Boolean("Italic", false)
            .Text("FontName", QStringLiteral("System"))
            .Boolean("Underline", false)
            .Single("FontSize", 9.0F)
            .Enum8("FontUnit", 0)
            .Text("DataSource", QString())
            .Text("DataField", QString())
            .Text("InitialParent", QString())
            .Build();
    return list;
}

const fw::PropertyList& Timer1List() {
    static const fw::PropertyList list =
        fw::PropertyListBuilder().Enum64("RunMode", 1).Integer("Period", 4000).Build();
    return list;
}

}  // namespace

const fw::PropertyList& AboutWnd::StoredList(const QString& name) {
    if (name == QLatin1String("AboutWnd")) return WindowList();
    if (name == QLatin1String("StaticText2")) return StaticText2List();
    if (name == QLatin1String("Timer1")) return Timer1List();
    throw fw::NilObjectException(QStringLiteral("The about window has no stored list \"%1\".").arg(name));
}

AboutWnd& AboutWnd::Instance() {
    return fw::GetImplicitWindow<AboutWnd>(QString::fromLatin1(kClassName));
}

void AboutWnd::Layout() {
    // No menu bar: the splash and about box is a bare picture.
    SetBackdrop(Lumivar512());
    fw::_SetProperties(*this, WindowList());
}

void AboutWnd::_CreateControls0() {
    _AddControl(QStringLiteral("StaticText2"), std::make_unique<fw::Label>());
    fw::_SetProperties(ControlAs<fw::Label>(QStringLiteral("StaticText2")), StaticText2List());

    _AddControl(QStringLiteral("Timer1"), std::make_unique<fw::Timer>());
    fw::_SetProperties(ControlAs<fw::Timer>(QStringLiteral("Timer1")), Timer1List());
    fw::Bind(*Timer1(), fw::Event::Action, this, &AboutWnd::Timer1_Action);
}

fw::Ref<fw::Label> AboutWnd::StaticText2() const {
    return ControlAs<fw::Label>(QStringLiteral("StaticText2"));
}

fw::Ref<fw::Timer> AboutWnd::Timer1() const { return ControlAs<fw::Timer>(QStringLiteral("Timer1")); }

void AboutWnd::GiveWayToMainWindow() {
    Instance().Hide();
    // The main window is created on its first reference and found again after.
    ControlWnd::Instance().Show();
}

void AboutWnd::Timer1_Action(fw::Timer&) { GiveWayToMainWindow(); }

bool AboutWnd::Event_MouseDown(std::int64_t, std::int64_t) {
    GiveWayToMainWindow();
    return false;
}

bool AboutWnd::Event_KeyDown(const QString&) {
    GiveWayToMainWindow();
    return false;
}

bool AboutWnd::IsEventImplemented(const QString& eventName) const {
    return fw::EventNameIn(eventName, {"CreateControls", "KeyDown", "Layout", "MouseDown"});
}
