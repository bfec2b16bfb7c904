/*
 * Builds the main window from stored property lists and routes its controls and menus to the
 * actions they start. The lists for the window and its eleven controls are built once, and
 * ControlDescriptions also attaches each control's event handlers. WindowHost lets
 * analysis::RunAnalysis read the count field, ask for a file, append its report to the results
 * area and switch the Save, Print and Clear buttons. calcBtn_MouseDown makes one host per click
 * and then scrolls to the report that click appended. The other handlers clear the fields, save or
 * print the results, and show the help or about window. Closing the window or choosing Quit ends
 * the program with fw::Quit(0).
 */
#include "controlwnd.h"

#include "aboutwnd.h"
#include "analysisrun.h"
#include "filetypes1.h"
#include "helpwnd.h"
#include "menubar1.h"
#include "pictures.h"
#include "product.h"
#include "text.h"
#include "textstream.h"

#include <vector>

namespace {

using fw::kBlack;
using fw::kWhite;
using fw::PropertyList;
using fw::PropertyListBuilder;

// ---------------------------------------------------------------------------
// Stored settings of the window and its eleven controls. Every list holds
// the entries of its kind in the order the kind stores them.

const PropertyList& WindowList() {
    // Built on the first call only; Layout and StoredList both return this one object.
    static const PropertyList list =
        PropertyListBuilder()
            .Integer("Width", 690)
            .Integer("Height", 730)
            .Integer("MinimumWidth", 64)
            .Integer("MinimumHeight", 64)
            .Integer("MaximumWidth", 32000)
            .Integer("MaximumHeight", 32000)
            .Enum64("Type", static_cast<std::int64_t>(fw::WindowType::Document))
            .Text("Title", QStringLiteral("Lumivar"))
            .Boolean("HasCloseButton", true)
            .Boolean("HasMaximizeButton", false)
            .Boolean("HasMinimizeButton", true)
            .Boolean("HasFullScreenButton", false)
            .Boolean("Resizeable", false)
            .Boolean("Composite", false)
            .Integer("MacProcID", 0)
            .Boolean("FullScreen", false)
            .Enum64("DefaultLocation", static_cast<std::int64_t>(fw::WindowLocation::Default))
            .Boolean("Visible", true)
            .Boolean("HasBackgroundColor", true)
            .Colour("BackgroundColor", kWhite)
            .Boolean("MenuBarVisible", true)
            .Boolean("LiveResize", true)
            .Build();
    return list;
}

// The count field.
fw::ControlDescription DescribeCountField(fw::ControlName<fw::TextField> name, const fw::ControlPlacement& place) {
    // MaximumCharactersAllowed is 4. Together with VarFld_KeyDown, which lets only digits,
    // Backspace and Tab through as typed keys, typed input is limited to a number of at most four
    // digits, 9999 at most.
    return fw::Describe(name, PropertyListBuilder()
                                  .ControlHead(name.ToString(), place)
                                  .Colour("BackgroundColor", kWhite)
                                  .Boolean("HasBorder", true)
                                  .Boolean("Enabled", true)
                                  .Text("Format", QString())
                                  .Text("Tooltip", QString())
                                  .Boolean("Password", false)
                                  .Colour("TextColor", kBlack)
                                  .Boolean("Transparent", true)
                                  .Boolean("AllowFocusRing", true)
                                  .Boolean("Visible", true)
                                  .Text("FontName", QStringLiteral("System"))
                                  .Single("FontSize", 12)
                                  .Enum8("FontUnit", 0)
                                  .Boolean("Bold", false)
                                  .Boolean("Italic", false)
                                  .Boolean("Underline", false)
                                  .Text("Hint", QString())
                                  .Text("Value", QString())
                                  .Boolean("AllowTabs", false)
                                  .Enum64("TextAlignment", 2)
                                  .Boolean("AllowSpellChecking", false)
                                  .Integer("MaximumCharactersAllowed", 4)
                                  .Text("ValidationMask", QString())
                                  .Boolean("ReadOnly", false)
                                  .Text("DataSource", QString())
                                  .Text("DataField", QString())
                                  .Text("InitialParent", QString())
                                  .Build());
}

// The results area. Its list ends after DataField: it holds no InitialParent.
fw::ControlDescription DescribeResultsArea(fw::ControlName<fw::TextArea> name, const fw::ControlPlacement& place) {
    // A fixed-width courier font keeps the report's columns aligned. The area accepts styled text,
    // and printBtn_MouseDown prints it through the area's styled-text printer. It is not
    // read-only, so whatever the user edits is what Save writes.
    return fw::Describe(name, PropertyListBuilder()
                                  .ControlHead(name.ToString(), place)
                                  .Colour("BackgroundColor", kWhite)
                                  .Boolean("HasBorder", true)
                                  .Boolean("Enabled", true)
                                  .Text("Format", QString())
                                  .Text("Tooltip", QString())
                                  .Boolean("HideSelection", true)
                                  .Double("LineHeight", 0.0)
                                  .Double("LineSpacing", 1.0)
                                  .Boolean("Multiline", true)
                                  .Boolean("HasHorizontalScrollbar", true)
                                  .Boolean("HasVerticalScrollbar", true)
                                  .Boolean("AllowStyledText", true)
                                  .Colour("TextColor", kBlack)
                                  .Boolean("Transparent", true)
                                  .Boolean("AllowFocusRing", true)
                                  .Boolean("Visible", true)
                                  .Boolean("Bold", false)
                                  .Boolean("Italic", false)
                                  .Text("FontName", QStringLiteral("courier"))
                                  .Single("FontSize", 10)
                                  .Enum8("FontUnit", 0)
                                  .Boolean("Underline", false)
                                  .Text("Value", QString())
                                  .Boolean("AllowTabs", true)
                                  .Enum64("TextAlignment", 0)
                                  .Boolean("AllowSpellChecking", false)
                                  .Integer("MaximumCharactersAllowed", 0)
                                  .Text("ValidationMask", QString())
                                  .Boolean("ReadOnly", false)
                                  .Text("DataSource", QString())
                                  .Text("DataField", QString())
                                  .Build());
}

// The logo canvas; its picture is set by code, not stored. The list holds
// Transparent twice.
fw::ControlDescription DescribeLogo(fw::ControlName<fw::Canvas> name, const fw::ControlPlacement& place) {
    // Holds no picture entry; CreateControls0 sets the logo picture in code after the controls
    // exist.
    return fw::Describe(name, PropertyListBuilder()
                                  .ControlHead(name.ToString(), place)
                                  .Boolean("Enabled", true)
                                  .Text("Tooltip", QString())
                                  .Boolean("AllowFocusRing", true)
                                  .Boolean("Visible", true)
                                  .Boolean("AllowFocus", false)
                                  .Boolean("AllowTabs", false)
                                  .Boolean("Transparent", true)
                                  .Boolean("DoubleBuffer", false)
                                  .Boolean("Transparent", true)
                                  .Text("InitialParent", QString())
                                  .Build());
}

// A label's varying settings; the designated initializers below leave the unset fields at these
// defaults. For example, RxxText gives no alignment, so it keeps 0, while TitleCanvas and Label1
// set 2. Each label in the list sets its own fontSize.
struct LabelSettings {
    fw::ControlPlacement place;
    std::int64_t alignment = 0;  // TextAlignment: 0 default, 2 centred
    QString text;
    float fontSize = 0;
    bool bold = false;
};

// Every label is opaque (Transparent false), has black text in the System font, and is not
// selectable.
fw::ControlDescription DescribeLabel(fw::ControlName<fw::Label> name, const LabelSettings& s) {
    return fw::Describe(name, PropertyListBuilder()
                                  .ControlHead(name.ToString(), s.place)
                                  .Boolean("Enabled", true)
                                  .Text("Tooltip", QString())
                                  .Boolean("Multiline", false)
                                  .Boolean("Selectable", false)
                                  .Enum64("TextAlignment", s.alignment)
                                  .Colour("TextColor", kBlack)
                                  .Boolean("Transparent", false)
                                  .Text("Value", s.text)
                                  .Boolean("Visible", true)
                                  .Boolean("Bold", s.bold)
                                  .Boolean("Italic", false)
                                  .Text("FontName", QStringLiteral("System"))
                                  .Boolean("Underline", false)
                                  .Single("FontSize", s.fontSize)
                                  .Enum8("FontUnit", 0)
                                  .Text("DataSource", QString())
                                  .Text("DataField", QString())
                                  .Text("InitialParent", QString())
                                  .Build());
}

// enabled defaults to false, so Clear, Save and Print start disabled. Only CalcBtn and Info set it
// to true.
struct ButtonSettings {
    fw::ControlPlacement place;
    QString caption;
    QString tooltip;
    bool enabled = false;
    bool cancel = false;  // Escape presses it
    float fontSize = 0;
    bool bold = false;
};

// Per-button settings vary only in placement, caption, tooltip, enabled state, cancel flag, font
// size and bold; every other entry is the same for all buttons.
fw::ControlDescription DescribeButton(fw::ControlName<fw::PushButton> name, const ButtonSettings& s) {
    return fw::Describe(name, PropertyListBuilder()
                                  .ControlHead(name.ToString(), s.place)
                                  .Enum64("MacButtonStyle", 0)
                                  .Boolean("Cancel", s.cancel)
                                  .Text("Caption", s.caption)
                                  .Boolean("Default", true)
                                  .Boolean("Enabled", s.enabled)
                                  .Text("Tooltip", s.tooltip)
                                  .Boolean("Transparent", true)
                                  .Boolean("Visible", true)
                                  .Text("FontName", QStringLiteral("System"))
                                  .Single("FontSize", s.fontSize)
                                  .Enum8("FontUnit", 0)
                                  .Boolean("Bold", s.bold)
                                  .Boolean("Italic", false)
                                  .Boolean("Underline", false)
                                  .Text("InitialParent", QString())
                                  .Build());
}

// The window's controls, in creation order, each described once: its stored
// settings and the handlers its events are bound to.
const std::vector<fw::ControlDescription>& ControlDescriptions() {
    using W = ControlWnd;
    // Vector order is creation order; the tab indexes are not consecutive. The Info button reacts
    // on its Action event, while the other three buttons with handlers react on MouseDown.
    // ResultsFld, Info and Label1 lock their left and top edges.
    static const std::vector<fw::ControlDescription> controls = {
        DescribeCountField(W::kVarFld,
                           {.left = 149, .top = 124, .width = 60, .height = 20, .tabIndex = 0, .tabStop = true})
            .On(fw::Event::KeyDown, &W::VarFld_KeyDown),
        DescribeLabel(W::kRxxText,
                      {.place = {.left = 20, .top = 124, .width = 123, .height = 20, .tabIndex = 3, .tabStop = true},
                       .text = QStringLiteral("Number of variables:"),
                       .fontSize = 12,
                       .bold = true}),
        DescribeButton(W::kClearBtn, {.place = {.left = 204, .top = 670, .width = 100, .height = 40, .tabIndex = 4},
                                      .caption = QStringLiteral("Clear"),
                                      .tooltip = QStringLiteral("Clear all data and results"),
                                      .fontSize = 12})
            .On(fw::Event::MouseDown, &W::clearBtn_MouseDown),
        DescribeButton(W::kCalcBtn, {.place = {.left = 20, .top = 670, .width = 100, .height = 40, .tabIndex = 6},
                                     .caption = QStringLiteral("Load Data"),
                                     .tooltip = QStringLiteral("Load data so that Lumivar can calculate statistics"),
                                     .enabled = true,
                                     .cancel = true,
                                     .fontSize = 12})
            .On(fw::Event::MouseDown, &W::calcBtn_MouseDown),
        DescribeLogo(W::kWCanvas, {.left = 11, .top = 4, .width = 64, .height = 65, .tabIndex = 9})
            .On(fw::Event::Open, &W::wCanvas_Open),
        DescribeLabel(W::kTitleCanvas,
                      {.place = {.left = 77, .top = 0, .width = 593, .height = 52, .tabIndex = 10, .tabStop = true},
                       .alignment = 2,
                       .text = QStringLiteral("Lumivar Reliability for Bifactor Models"),
                       .fontSize = 32,
                       .bold = true}),
        DescribeResultsArea(
            W::kResultsFld,
            {.left = 20, .top = 150, .width = 650, .height = 500, .lockLeft = true, .lockTop = true, .tabIndex = 12}),
        DescribeButton(W::kSaveBtn, {.place = {.left = 570, .top = 670, .width = 100, .height = 40, .tabIndex = 13},
                                     .caption = QStringLiteral("Save"),
                                     .tooltip = QStringLiteral("Save results"),
                                     .fontSize = 12})
            .On(fw::Event::MouseDown, &W::saveBtn_MouseDown),
        DescribeButton(W::kPrintBtn, {.place = {.left = 387, .top = 670, .width = 100, .height = 40, .tabIndex = 14},
                                      .caption = QStringLiteral("Print"),
                                      .tooltip = QStringLiteral("Print results"),
                                      .fontSize = 12})
            .On(fw::Event::MouseDown, &W::printBtn_MouseDown),
        DescribeButton(W::kInfo, {.place = {.left = 637,
                                            .top = 115,
                                            .width = 40,
                                            .height = 40,
                                            .lockLeft = true,
                                            .lockTop = true,
                                            .tabIndex = 15},
                                  .caption = QStringLiteral("?"),
                                  .tooltip = QStringLiteral("Information about the Lumivar program"),
                                  .enabled = true,
                                  .fontSize = 16,
                                  .bold = true})
            .On(fw::Event::Action, &W::Info_Action),
        DescribeLabel(W::kLabel1, {.place = {.left = 109,
                                             .top = 50,
                                             .width = 528,
                                             .height = 19,
                                             .lockLeft = true,
                                             .lockTop = true,
                                             .tabIndex = 16},
                                   .alignment = 2,
                                   .text = QStringLiteral("Written by the Lumivar Developers"),
                                   .fontSize = 11}),
    };
    return controls;
}

// The analysis run sees the window only through these operations. One host
// serves one run; it notes the line where the run's report begins.
class WindowHost : public analysis::AnalysisHost {
public:
    // Holds a reference to the window, so a host must not outlive it. calcBtn_MouseDown keeps its
    // host on the stack for the length of one run.
    explicit WindowHost(ControlWnd& window) : w_(window) {}

    // Hands over the field's raw text; checking it is left to the run.
    QString CountText() override { return w_.VarFld()->Text(); }
    // Offers an open dialog limited to the text file types.
    fw::FolderItemPtr ChooseLoadingsFile() override { return fw::GetOpenFolderItem(FileTypes1::TextFilter()); }
    // Returns focus to the count field after the message, so the user can correct the count at
    // once.
    void ShowRejection(const QString& message) override {
        fw::MessageDialog::Show(message);
        w_.VarFld()->SetFocus();
    }
    // Gives the report the same notice that the about window shows along its bottom edge.
    QString ReportNotice() override { return QString::fromUtf16(product::kCopyrightNotice); }
    // Only the first append of this host sets firstLine_. With five lines already in the area,
    // firstLine_ becomes 4, the fifth line counting from 0; later pieces leave it as it is.
    void AppendResult(const QString& piece) override {
        fw::TextArea& area = *w_.resultsFld();
        // Appended text begins on the area's last line (empty when the text
        // ends with a line end).
        if (firstLine_ < 0) firstLine_ = area.LineCount() - 1;
        area.AppendText(piece);
    }
    // These three setters pass the run's decisions straight to the buttons, which start disabled
    // through wCanvas_Open.
    void SetSaveEnabled(bool enabled) override { w_.saveBtn()->SetEnabled(enabled); }
    void SetPrintEnabled(bool enabled) override { w_.printBtn()->SetEnabled(enabled); }
    void SetClearEnabled(bool enabled) override { w_.clearBtn()->SetEnabled(enabled); }

    // Scrolls the results area to the start of the report this run appended:
    // its first line at the top (or as near as the end of the text allows),
    // the left edge in view. Leaves the view alone when nothing was appended.
    void ShowAppendedReport() {
        // A value of -1 means this run appended nothing.
        if (firstLine_ < 0) return;
        fw::TextArea& area = *w_.resultsFld();
        // The horizontal scroll is reset first, so a report following a wide earlier line starts
        // at its left edge.
        area.SetScrollPositionX(0);
        area.SetScrollPosition(firstLine_);
    }

private:
    ControlWnd& w_;
    std::int64_t firstLine_ = -1;  // none yet
};

}  // namespace

// ---------------------------------------------------------------------------

ControlWnd::ControlWnd() {
    // Only layout, control creation, menu handlers and close are bound here; control events come
    // from the control descriptions.
    HandleEvents(this, {.layout = &ControlWnd::Layout,
                        .createControls = &ControlWnd::CreateControls0,
                        .addMenuHandlers = &ControlWnd::AddMenuHandlers,
                        .close = &ControlWnd::Event_Close});
}

// The window is registered under kClassName, while stored lists use the short name "ControlWnd".
ControlWnd& ControlWnd::Instance() { return fw::GetImplicitWindow<ControlWnd>(QString::fromLatin1(kClassName)); }

// The window's own name is tested before the control names. A failed lookup raises
// NilObjectException naming the list asked for.
const fw::PropertyList& ControlWnd::StoredList(const QString& name) {
    if (name == QLatin1String("ControlWnd")) return WindowList();
    if (const fw::ControlDescription* control = fw::FindDescription(ControlDescriptions(), name)) return control->list;
    throw fw::NilObjectException(QStringLiteral("The main window has no stored list \"%1\".").arg(name));
}

// The menu bar is attached before the stored window settings are applied.
void ControlWnd::Layout() {
    SetMenuBar(MenuBar1::Instance());
    fw::SetProperties(*this, WindowList());
}

// The backdrop is set after AddControls, once the canvas exists.
void ControlWnd::CreateControls0() {
    AddControls(ControlDescriptions());
    // The logo's picture comes from code; its stored list holds none.
    wCanvas()->SetBackdrop(Lumivar64());
}

// --- control handlers ---

bool ControlWnd::VarFld_KeyDown(fw::TextField&, const QString& key) {
    // Only the first character of the key text is tested.
    const std::uint32_t c = fw::Asc(key);  // the code of the key's first character
    if (c >= 48 && c <= 57) return false;  // the digits 0 to 9
    if (c == 8 || c == 9) return false;    // Backspace, Tab
    // Any other key beeps and returns true, the opposite of the result for the keys let through.
    // For example, the letter "a" (code 97) or Delete (code 127) beeps.
    fw::Beep();
    return true;
}

// Clears the count field and gives it focus, then clears the results. Save and Print are disabled
// because nothing remains to save or print. The Clear button's own state is left as it is.
bool ControlWnd::clearBtn_MouseDown(fw::PushButton&, std::int64_t, std::int64_t) {
    VarFld()->SetText(QString());
    VarFld()->SetFocus();
    resultsFld()->SetText(QString());
    saveBtn()->SetEnabled(false);
    printBtn()->SetEnabled(false);
    return false;
}

// A new host per click starts with firstLine_ at -1, so each run scrolls to its own report. The
// run's result is discarded.
bool ControlWnd::calcBtn_MouseDown(fw::PushButton&, std::int64_t, std::int64_t) {
    WindowHost host(*this);
    (void)analysis::RunAnalysis(host);
    // A rejected run appends nothing, and an exception leaves before this
    // line: either way the user keeps the view they had.
    host.ShowAppendedReport();
    return false;
}

// When the canvas opens, Save, Print and Clear are disabled until a run enables them through
// WindowHost.
void ControlWnd::wCanvas_Open(fw::Canvas&) {
    saveBtn()->SetEnabled(false);
    printBtn()->SetEnabled(false);
    clearBtn()->SetEnabled(false);
}

// The save dialog suggests the name LumivarResults.txt and is limited to the text file types.
bool ControlWnd::saveBtn_MouseDown(fw::PushButton&, std::int64_t, std::int64_t) {
    const fw::FolderItemPtr item =
        fw::GetSaveFolderItem(FileTypes1::TextFilter(), QStringLiteral("LumivarResults.txt"));
    if (!item) return false;  // cancelled
    // The stream writes to a temporary file and replaces the target only on
    // Close, so a failure on the way leaves an earlier file as it was.
    const std::unique_ptr<fw::TextOutputStream> stream = fw::TextOutputStream::Create(item);
    // Writes the whole text of the results area, as it stands, in one call.
    stream->WriteLine(resultsFld()->Text());
    stream->Close();
    return false;
}

// The styled-text printer gets a width of 612, and each block is drawn at the origin with a height
// of 720. If the text needs three blocks, the loop draws three and calls NextPage twice.
bool ControlWnd::printBtn_MouseDown(fw::PushButton&, std::int64_t, std::int64_t) {
    // The job's title names it in print queues and in a PDF's properties.
    const std::unique_ptr<fw::Graphics> g = fw::OpenPrinterDialog(Title() + QStringLiteral(" results"));
    if (!g) return false;  // cancelled
    const std::unique_ptr<fw::StyledTextPrinter> printer = resultsFld()->styledTextPrinter(*g, 612);
    while (!printer->Eof()) {
        printer->DrawBlock(0, 0, 720);
        // No new page after the last block, so no empty page ends the job.
        if (!printer->Eof()) g->NextPage();
    }
    // Releasing g finishes the job; a job that cannot be finished is reported.
    return false;
}

// Shows the help window that helpWnd::Instance() finds or creates.
void ControlWnd::Info_Action(fw::PushButton&) { helpWnd::Instance().Show(); }

// --- menu commands and window events ---

void ControlWnd::AddMenuHandlers() {
    // Each handler is bound by its menu item name; a name that matches no item in the menu bar
    // binds nothing visible.
    AddMenuHandler(QStringLiteral("FileQuit"), this, &ControlWnd::FileQuit_Action);
    AddMenuHandler(QStringLiteral("InfoItem"), this, &ControlWnd::InfoItem_Action);
    AddMenuHandler(QStringLiteral("AboutItem"), this, &ControlWnd::AboutItem_Action);
}

// Closing the main window ends the whole program with exit code 0, even while the help or about
// window is open.
void ControlWnd::Event_Close() { fw::Quit(0); }

// Returns true after asking to quit, as the other menu handlers do.
bool ControlWnd::FileQuit_Action() {
    fw::Quit(0);
    return true;
}

// Does the same as the Info button, through the menu.
bool ControlWnd::InfoItem_Action() {
    helpWnd::Instance().Show();
    return true;
}

// Shows the about window again. The instance hidden after the splash is found through Instance()
// and shown.
bool ControlWnd::AboutItem_Action() {
    AboutWnd::Instance().Show();
    return true;
}
