#include "helpwnd.h"

#include "controlwnd.h"
#include "helptext.h"
#include "menubar1.h"
#include "setproperties.h"

#include <vector>

namespace {

const fw::PropertyList& WindowList() {
    static const fw::PropertyList list =
        fw::PropertyListBuilder()
            .Integer("Width", 600)
            .Integer("Height", 800)
            .Integer("MinimumWidth", 64)
            .Integer("MinimumHeight", 64)
            .Integer("MaximumWidth", 800)
            .Integer("MaximumHeight", 900)
            .Enum64("Type", static_cast<std::int64_t>(fw::WindowType::Document))
            .Text("Title", QStringLiteral("Lumivar Info"))
            .Boolean("HasCloseButton", true)
            .Boolean("HasMaximizeButton", false)
            .Boolean("HasMinimizeButton", true)
            .Boolean("HasFullScreenButton", false)
            .Boolean("Resizeable", true)
            .Boolean("Composite", false)
            .Integer("MacProcID", 0)
            .Boolean("FullScreen", false)
            .Enum64("DefaultLocation", static_cast<std::int64_t>(fw::WindowLocation::ParentWindowOrMainScreen))
            .Boolean("Visible", true)
            .Boolean("HasBackgroundColor", true)
            .Colour("BackgroundColor", fw::kWhite)
            .Boolean("MenuBarVisible", true)
            .Boolean("LiveResize", false)
            .Build();
    return list;
}

// The help text, filling the window and following its size.
fw::ControlDescription DescribeHelpArea(fw::ControlName<fw::TextArea> name, const fw::ControlPlacement& place) {
    return fw::Describe(name, fw::PropertyListBuilder()
                                  .ControlHead(name.ToString(), place)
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
                                  .Build());
}

// The window's one control.
const std::vector<fw::ControlDescription>& ControlDescriptions() {
    static const std::vector<fw::ControlDescription> controls = {
        DescribeHelpArea(helpWnd::kEditField1, {.left = -1,
                                                .top = -1,
                                                .width = 600,
                                                .height = 800,
                                                .lockLeft = true,
                                                .lockTop = true,
                                                .lockRight = true,
                                                .lockBottom = true,
                                                .tabIndex = 0,
                                                .tabStop = true}),
    };
    return controls;
}

}  // namespace

helpWnd::helpWnd() {
    HandleEvents(this, {.layout = &helpWnd::Layout,
                        .createControls = &helpWnd::CreateControls0,
                        .addMenuHandlers = &helpWnd::AddMenuHandlers});
}

const fw::PropertyList& helpWnd::StoredList(const QString& name) {
    if (name == QLatin1String("helpWnd")) return WindowList();
    if (const fw::ControlDescription* control = fw::FindDescription(ControlDescriptions(), name)) return control->list;
    throw fw::NilObjectException(QStringLiteral("The help window has no stored list \"%1\".").arg(name));
}

helpWnd& helpWnd::Instance() { return fw::GetImplicitWindow<helpWnd>(QString::fromLatin1(kClassName)); }

void helpWnd::Layout() {
    SetMenuBar(MenuBar1::Instance());
    fw::SetProperties(*this, WindowList());
}

void helpWnd::CreateControls0() { AddControls(ControlDescriptions()); }

void helpWnd::AddMenuHandlers() { AddMenuHandler(QStringLiteral("ControlItem"), this, &helpWnd::ControlItem_Action); }

bool helpWnd::ControlItem_Action() {
    ControlWnd::Instance().Show();
    return true;
}
