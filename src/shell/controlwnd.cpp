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

#include <map>

namespace {

using fw::kBlack;
using fw::kWhite;
using fw::PropertyList;
using fw::PropertyListBuilder;

// ---------------------------------------------------------------------------
// Stored settings of the window and its eleven controls. Every list holds
// the entries of its kind in the order the kind stores them.

PropertyList WindowList() {
    return PropertyListBuilder()
        .Integer("Width", 690)
        .Integer("Height", 730)
        .Integer("MinimumWidth", 64)
        .Integer("MinimumHeight", 64)
        .Integer("MaximumWidth", 32000)
        .Integer("MaximumHeight", 32000)
        .Enum64("Type", 0)
        .Text("Title", QStringLiteral("Lumivar"))
        .Boolean("HasCloseButton", true)
        .Boolean("HasMaximizeButton", false)
        .Boolean("HasMinimizeButton", true)
        .Boolean("HasFullScreenButton", false)
        .Boolean("Resizeable", false)
        .Boolean("Composite", false)
        .Integer("MacProcID", 0)
        .Boolean("FullScreen", false)
        .Enum64("DefaultLocation", 0)
        .Boolean("Visible", true)
        .Boolean("HasBackgroundColor", true)
        .Colour("BackgroundColor", kWhite)
        .Boolean("MenuBarVisible", true)
        .Boolean("LiveResize", true)
        .Build();
}

PropertyList VarFldList() {
    return PropertyListBuilder()
        .ControlHead(QStringLiteral("VarFld"), 149, 124, 60, 20, false, false, false, false, 0, true)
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
        .Build();
}

// The results area's list ends after DataField: it holds no InitialParent.
PropertyList ResultsFldList() {
    return PropertyListBuilder()
        .ControlHead(QStringLiteral("resultsFld"), 20, 150, 650, 500, true, true, false, false, 12, false)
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
        .Build();
}

struct LabelSettings {
    const char* name;
    std::int64_t left, top, width, height;
    bool locked;  // LockLeft and LockTop
    std::int64_t tabIndex;
    bool tabStop;
    std::int64_t alignment;
    QString text;
    float fontSize;
    bool bold;
};

PropertyList LabelList(const LabelSettings& s) {
    return PropertyListBuilder()
        .ControlHead(QString::fromLatin1(s.name), s.left, s.top, s.width, s.height, s.locked, s.locked, false,
                     false, s.tabIndex, s.tabStop)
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
        .Build();
}

struct ButtonSettings {
    const char* name;
    std::int64_t left, top, width, height;
    bool locked;  // LockLeft and LockTop
    std::int64_t tabIndex;
    bool cancel;
    QString caption;
    bool enabled;
    QString tooltip;
    float fontSize;
    bool bold;
};

PropertyList ButtonList(const ButtonSettings& s) {
    return PropertyListBuilder()
        .ControlHead(QString::fromLatin1(s.name), s.left, s.top, s.width, s.height, s.locked, s.locked, false,
                     false, s.tabIndex, false)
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
        .Build();
}

// The logo canvas; its picture is set by code before the list is applied.
// The list holds Transparent twice.
PropertyList WCanvasList() {
    return PropertyListBuilder()
        .ControlHead(QStringLiteral("wCanvas"), 11, 4, 64, 65, false, false, false, false, 9, false)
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
        .Build();
}

const std::map<QString, PropertyList>& StoredLists() {
    static const std::map<QString, PropertyList> lists = [] {
        std::map<QString, PropertyList> m;
        auto add = [&m](const char* name, PropertyList list) { m.emplace(QString::fromLatin1(name), std::move(list)); };
        add("ControlWnd", WindowList());
        add("VarFld", VarFldList());
        add("RxxText", LabelList({"RxxText", 20, 124, 123, 20, false, 3, true, 0,
                                  QStringLiteral("Number of variables:"), 12, true}));
        add("clearBtn", ButtonList({"clearBtn", 204, 670, 100, 40, false, 4, false, QStringLiteral("Clear"), false,
                                    QStringLiteral("Clear all data and results"), 12, false}));
        add("calcBtn", ButtonList({"calcBtn", 20, 670, 100, 40, false, 6, true, QStringLiteral("Load Data"), true,
                                   QStringLiteral("Load data so that Lumivar can calculate statistics"), 12, false}));
        add("wCanvas", WCanvasList());
        add("TitleCanvas", LabelList({"TitleCanvas", 77, 0, 593, 52, false, 10, true, 2,
                                      QStringLiteral("Lumivar Reliability for Bifactor Models"), 32, true}));
        add("resultsFld", ResultsFldList());
        add("saveBtn", ButtonList({"saveBtn", 570, 670, 100, 40, false, 13, false, QStringLiteral("Save"), false,
                                   QStringLiteral("Save results"), 12, false}));
        add("printBtn", ButtonList({"printBtn", 387, 670, 100, 40, false, 14, false, QStringLiteral("Print"), false,
                                    QStringLiteral("Print results"), 12, false}));
        add("Info", ButtonList({"Info", 637, 115, 40, 40, true, 15, false, QStringLiteral("?"), true,
                                QStringLiteral("Information about the Lumivar program"), 16, true}));
        add("Label1", LabelList({"Label1", 109, 50, 528, 19, true, 16, false, 2,
                                 QStringLiteral("Written by the Lumivar Developers"), 11, false}));
        return m;
    }();
    return lists;
}

// The analysis run sees the window only through these operations. One host
// serves one run; it notes the line where the run's report begins.
class WindowHost : public analysis::AnalysisHost {
public:
    explicit WindowHost(ControlWnd& window) : w_(window) {}

    QString CountText() override { return w_.VarFld()->Text(); }
    fw::FolderItemPtr ChooseLoadingsFile() override { return fw::GetOpenFolderItem(FileTypes1::TextFilter()); }
    void ShowRejection(const QString& message) override {
        fw::MessageDialog::Show(message);
        w_.VarFld()->SetFocus();
    }
    QString ReportNotice() override { return QString::fromUtf16(product::kCopyrightNotice); }
    void AppendResult(const QString& piece) override {
        fw::TextArea& area = *w_.resultsFld();
        // Appended text begins on the area's last line (empty when the text
        // ends with a line end).
        if (firstLine_ < 0) firstLine_ = area.LineCount() - 1;
        area.AppendText(piece);
    }
    void SetSaveEnabled(bool enabled) override { w_.saveBtn()->SetEnabled(enabled); }
    void SetPrintEnabled(bool enabled) override { w_.printBtn()->SetEnabled(enabled); }
    void SetClearEnabled(bool enabled) override { w_.clearBtn()->SetEnabled(enabled); }

    // Scrolls the results area to the start of the report this run appended:
    // its first line at the top (or as near as the end of the text allows),
    // the left edge in view. Leaves the view alone when nothing was appended.
    void ShowAppendedReport() {
        if (firstLine_ < 0) return;
        fw::TextArea& area = *w_.resultsFld();
        area.SetScrollPositionX(0);
        area.SetScrollPosition(firstLine_);
    }

private:
    ControlWnd& w_;
    std::int64_t firstLine_ = -1;  // none yet
};

}  // namespace

// ---------------------------------------------------------------------------

ControlWnd& ControlWnd::Instance() {
    return fw::GetImplicitWindow<ControlWnd>(QString::fromLatin1(kClassName));
}

const fw::PropertyList& ControlWnd::StoredList(const QString& name) {
    const auto& lists = StoredLists();
    const auto it = lists.find(name);
    if (it == lists.end()) {
        throw fw::NilObjectException(QStringLiteral("The main window has no stored list \"%1\".").arg(name));
    }
    return it->second;
}

void ControlWnd::Layout() {
    SetMenuBar(MenuBar1::Instance());
    fw::_SetProperties(*this, StoredList(QStringLiteral("ControlWnd")));
}

void ControlWnd::CreateControls() { _CreateControls0(); }

void ControlWnd::_CreateControls0() {
    const auto list = [](const char* name) -> const fw::PropertyList& {
        return StoredList(QString::fromLatin1(name));
    };

    _AddControl(QStringLiteral("VarFld"), std::make_unique<fw::TextField>());
    fw::_SetProperties(VarFld(), list("VarFld"));
    fw::Bind(*VarFld(), fw::Event::KeyDown, this, &ControlWnd::VarFld_KeyDown);

    _AddControl(QStringLiteral("RxxText"), std::make_unique<fw::Label>());
    fw::_SetProperties(RxxText(), list("RxxText"));

    _AddControl(QStringLiteral("clearBtn"), std::make_unique<fw::PushButton>());
    fw::_SetProperties(clearBtn(), list("clearBtn"));
    fw::Bind(*clearBtn(), fw::Event::MouseDown, this, &ControlWnd::clearBtn_MouseDown);

    _AddControl(QStringLiteral("calcBtn"), std::make_unique<fw::PushButton>());
    fw::_SetProperties(calcBtn(), list("calcBtn"));
    fw::Bind(*calcBtn(), fw::Event::MouseDown, this, &ControlWnd::calcBtn_MouseDown);

    _AddControl(QStringLiteral("wCanvas"), std::make_unique<fw::Canvas>());
    wCanvas()->SetBackdrop(Lumivar64());
    fw::_SetProperties(wCanvas(), list("wCanvas"));
    fw::Bind(*wCanvas(), fw::Event::Open, this, &ControlWnd::wCanvas_Open);

    _AddControl(QStringLiteral("TitleCanvas"), std::make_unique<fw::Label>());
    fw::_SetProperties(TitleCanvas(), list("TitleCanvas"));

    _AddControl(QStringLiteral("resultsFld"), std::make_unique<fw::TextArea>());
    fw::_SetProperties(resultsFld(), list("resultsFld"));

    _AddControl(QStringLiteral("saveBtn"), std::make_unique<fw::PushButton>());
    fw::_SetProperties(saveBtn(), list("saveBtn"));
    fw::Bind(*saveBtn(), fw::Event::MouseDown, this, &ControlWnd::saveBtn_MouseDown);

    _AddControl(QStringLiteral("printBtn"), std::make_unique<fw::PushButton>());
    fw::_SetProperties(printBtn(), list("printBtn"));
    fw::Bind(*printBtn(), fw::Event::MouseDown, this, &ControlWnd::printBtn_MouseDown);

    _AddControl(QStringLiteral("Info"), std::make_unique<fw::PushButton>());
    fw::_SetProperties(Info(), list("Info"));
    fw::Bind(*Info(), fw::Event::Action, this, &ControlWnd::Info_Action);

    _AddControl(QStringLiteral("Label1"), std::make_unique<fw::Label>());
    fw::_SetProperties(Label1(), list("Label1"));
}

// --- controls ---

fw::Ref<fw::TextField> ControlWnd::VarFld() const { return ControlAs<fw::TextField>(QStringLiteral("VarFld")); }
fw::Ref<fw::Label> ControlWnd::RxxText() const { return ControlAs<fw::Label>(QStringLiteral("RxxText")); }
fw::Ref<fw::PushButton> ControlWnd::clearBtn() const { return ControlAs<fw::PushButton>(QStringLiteral("clearBtn")); }
fw::Ref<fw::PushButton> ControlWnd::calcBtn() const { return ControlAs<fw::PushButton>(QStringLiteral("calcBtn")); }
fw::Ref<fw::Canvas> ControlWnd::wCanvas() const { return ControlAs<fw::Canvas>(QStringLiteral("wCanvas")); }
fw::Ref<fw::Label> ControlWnd::TitleCanvas() const { return ControlAs<fw::Label>(QStringLiteral("TitleCanvas")); }
fw::Ref<fw::TextArea> ControlWnd::resultsFld() const { return ControlAs<fw::TextArea>(QStringLiteral("resultsFld")); }
fw::Ref<fw::PushButton> ControlWnd::saveBtn() const { return ControlAs<fw::PushButton>(QStringLiteral("saveBtn")); }
fw::Ref<fw::PushButton> ControlWnd::printBtn() const { return ControlAs<fw::PushButton>(QStringLiteral("printBtn")); }
fw::Ref<fw::PushButton> ControlWnd::Info() const { return ControlAs<fw::PushButton>(QStringLiteral("Info")); }
fw::Ref<fw::Label> ControlWnd::Label1() const { return ControlAs<fw::Label>(QStringLiteral("Label1")); }

// --- control handlers ---

bool ControlWnd::VarFld_KeyDown(fw::TextField&, const QString& key) {
    const std::uint32_t c = fw::Asc(key);  // the code of the key's first character
    if (c >= 48 && c <= 57) return false;  // the digits 0 to 9
    if (c == 8 || c == 9) return false;  // Backspace, Tab
    fw::Beep();
    return true;
}

bool ControlWnd::clearBtn_MouseDown(fw::PushButton&, std::int64_t, std::int64_t) {
    VarFld()->SetText(QString());
    VarFld()->SetFocus();
    resultsFld()->SetText(QString());
    saveBtn()->SetEnabled(false);
    printBtn()->SetEnabled(false);
    return false;
}

bool ControlWnd::calcBtn_MouseDown(fw::PushButton&, std::int64_t, std::int64_t) {
    WindowHost host(*this);
    (void)analysis::RunAnalysis(host);
    // A rejected run appends nothing, and an exception leaves before this
    // line: either way the user keeps the view they had.
    host.ShowAppendedReport();
    return false;
}

void ControlWnd::wCanvas_Open(fw::Canvas&) {
    saveBtn()->SetEnabled(false);
    printBtn()->SetEnabled(false);
    clearBtn()->SetEnabled(false);
}

bool ControlWnd::saveBtn_MouseDown(fw::PushButton&, std::int64_t, std::int64_t) {
    const fw::FolderItemPtr item = fw::GetSaveFolderItem(FileTypes1::TextFilter(), QStringLiteral("LumivarResults.txt"));
    if (!item) return false;  // cancelled
    // The stream writes to a temporary file and replaces the target only on
    // Close, so a failure on the way leaves an earlier file as it was.
    const std::unique_ptr<fw::TextOutputStream> stream = fw::TextOutputStream::Create(item);
    stream->WriteLine(resultsFld()->Text());
    stream->Close();
    return false;
}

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

void ControlWnd::Info_Action(fw::PushButton&) { helpWnd::Instance().Show(); }

// --- menu items ---

fw::Ref<fw::MenuItem> ControlWnd::InfoMenu() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("InfoMenu")); }
fw::Ref<fw::MenuItem> ControlWnd::InfoItem() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("InfoItem")); }
fw::Ref<fw::MenuItem> ControlWnd::ControlItem() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("ControlItem")); }
fw::Ref<fw::MenuItem> ControlWnd::EditMenu() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditMenu")); }
fw::Ref<fw::MenuItem> ControlWnd::EditSelectAll() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditSelectAll")); }
fw::Ref<fw::MenuItem> ControlWnd::UntitledMenu0() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("UntitledMenu0")); }
fw::Ref<fw::MenuItem> ControlWnd::EditClear() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditClear")); }
fw::Ref<fw::MenuItem> ControlWnd::EditPaste() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditPaste")); }
fw::Ref<fw::MenuItem> ControlWnd::EditCopy() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditCopy")); }
fw::Ref<fw::MenuItem> ControlWnd::EditCut() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditCut")); }
fw::Ref<fw::MenuItem> ControlWnd::UntitledMenu1() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("UntitledMenu1")); }
fw::Ref<fw::MenuItem> ControlWnd::EditUndo() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("EditUndo")); }
fw::Ref<fw::MenuItem> ControlWnd::FileMenu() const { return MenuBarItem<fw::MenuItem>(*this, QStringLiteral("FileMenu")); }
fw::Ref<fw::PrefsMenuItem> ControlWnd::AboutItem() const { return MenuBarItem<fw::PrefsMenuItem>(*this, QStringLiteral("AboutItem")); }
fw::Ref<fw::QuitMenuItem> ControlWnd::FileQuit() const { return MenuBarItem<fw::QuitMenuItem>(*this, QStringLiteral("FileQuit")); }

// --- menu commands and window events ---

void ControlWnd::AddMenuHandlers() {
    _AddMenuHandler(QStringLiteral("FileQuit"), this, &ControlWnd::_FileQuit_Action);
    _AddMenuHandler(QStringLiteral("InfoItem"), this, &ControlWnd::_InfoItem_Action);
    _AddMenuHandler(QStringLiteral("AboutItem"), this, &ControlWnd::_AboutItem_Action);
}

void ControlWnd::Event_Close() { fw::Quit(0); }

bool ControlWnd::_FileQuit_Action() {
    fw::Quit(0);
    return true;
}

bool ControlWnd::_InfoItem_Action() {
    helpWnd::Instance().Show();
    return true;
}

bool ControlWnd::_AboutItem_Action() {
    AboutWnd::Instance().Show();
    return true;
}

bool ControlWnd::IsEventImplemented(const QString& eventName) const {
    return fw::EventNameIn(eventName, {"AddMenuHandlers", "Close", "CreateControls", "Layout"});
}
