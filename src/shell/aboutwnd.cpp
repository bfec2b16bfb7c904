/*
 * Builds the splash and about window from stored property lists and sends any way of dismissing it
 * to the main window. The window's list and the list of its two controls (the notice label and the
 * timer) are each built once, in function-local statics, so every later call returns the same
 * objects. The constructor binds Layout and CreateControls0 and the mouse and key handlers. Layout
 * sets the backdrop and applies the window's list, and CreateControls0 adds the controls. The
 * timer, a mouse press and a key press all end in GiveWayToMainWindow.
 */
#include "aboutwnd.h"

#include "controlwnd.h"
#include "pictures.h"
#include "product.h"
#include "setproperties.h"

#include <vector>

namespace {

// Built on the first call only; Layout and StoredList both get this same object.
const fw::PropertyList& WindowList() {
    static const fw::PropertyList list =
        fw::PropertyListBuilder()
            .Integer("Width", 512)
            .Integer("Height", 512)
            .Integer("MinimumWidth", 64)
            .Integer("MinimumHeight", 64)
            .Integer("MaximumWidth", 300)
            .Integer("MaximumHeight", 300)
            .Enum64("Type", static_cast<std::int64_t>(fw::WindowType::PlainBox))
            .Text("Title", QString())
            .Boolean("HasCloseButton", false)
            .Boolean("HasMaximizeButton", false)
            .Boolean("HasMinimizeButton", false)
            .Boolean("HasFullScreenButton", false)
            .Boolean("Resizeable", false)
            .Boolean("Composite", false)
            .Integer("MacProcID", 0)
            .Boolean("FullScreen", false)
            .Enum64("DefaultLocation", static_cast<std::int64_t>(fw::WindowLocation::MainScreen))
            .Boolean("Visible", true)
            .Boolean("HasBackgroundColor", false)
            .Colour("BackgroundColor", fw::kWhite)
            .Boolean("MenuBarVisible", true)
            .Boolean("LiveResize", false)
            .Build();
    return list;
}

// The notice along the bottom edge.
fw::ControlDescription DescribeNotice(fw::ControlName<fw::Label> name, const fw::ControlPlacement& place) {
    // The label's text is the UTF-16 notice from product, the same text the main window's report
    // asks for. Its placement below puts it at top 479 with height 33, so it ends at 479 + 33 =
    // 512, the window's bottom edge, and spans the full width of 512.
    return fw::Describe(name, fw::PropertyListBuilder()
                                  .ControlHead(name.ToString(), place)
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
                                  .Build());
}

// The window's controls, in creation order, each described once. The timer
// (run mode 1: once) ends the splash after four seconds.
const std::vector<fw::ControlDescription>& ControlDescriptions() {
    static const std::vector<fw::ControlDescription> controls = {
        DescribeNotice(AboutWnd::kStaticText2, {.left = 0, .top = 479, .width = 512, .height = 33, .tabIndex = 3}),
        fw::Describe(AboutWnd::kTimer1, fw::PropertyListBuilder().Enum64("RunMode", 1).Integer("Period", 4000).Build())
            .On(fw::Event::Action, &AboutWnd::Timer1_Action),
    };
    return controls;
}

}  // namespace

// Only these four window events are bound here. The timer's action is bound through its control
// description instead.
AboutWnd::AboutWnd() {
    HandleEvents(this, {.layout = &AboutWnd::Layout,
                        .createControls = &AboutWnd::CreateControls0,
                        .mouseDown = &AboutWnd::Event_MouseDown,
                        .keyDown = &AboutWnd::Event_KeyDown});
}

// The window's own name is tested first, then the control names. The reference returned points
// into static storage, so it stays valid after the call.
const fw::PropertyList& AboutWnd::StoredList(const QString& name) {
    if (name == QLatin1String("AboutWnd")) return WindowList();
    if (const fw::ControlDescription* control = fw::FindDescription(ControlDescriptions(), name)) return control->list;
    throw fw::NilObjectException(QStringLiteral("The about window has no stored list \"%1\".").arg(name));
}

// The window is found by kClassName, "AboutWnd.AboutWnd", while stored lists and ClassName use the
// short name "AboutWnd".
AboutWnd& AboutWnd::Instance() { return fw::GetImplicitWindow<AboutWnd>(QString::fromLatin1(kClassName)); }

void AboutWnd::Layout() {
    // No menu bar: the splash and about box is a bare picture.
    SetBackdrop(Lumivar512());
    // Applies the stored settings, including the size and the frameless PlainBox type, after the
    // backdrop is set.
    fw::SetProperties(*this, WindowList());
}

void AboutWnd::CreateControls0() { AddControls(ControlDescriptions()); }

// Hides the window that Instance() finds, which is the registered about window, not necessarily
// the object this method runs on.
void AboutWnd::GiveWayToMainWindow() {
    Instance().Hide();
    // The main window is created on its first reference and found again after.
    ControlWnd::Instance().Show();
}

void AboutWnd::Timer1_Action(fw::Timer&) { GiveWayToMainWindow(); }

// Any button and any position gives way; the coordinates are not used.
bool AboutWnd::Event_MouseDown(std::int64_t, std::int64_t) {
    GiveWayToMainWindow();
    return false;
}

// Every key that reaches this handler gives way; the key's text is not looked at.
bool AboutWnd::Event_KeyDown(const QString&) {
    GiveWayToMainWindow();
    return false;
}
