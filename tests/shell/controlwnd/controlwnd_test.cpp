// The main window driven headless with real mouse and key events: the key
// filter, "Load Data" and every way a run ends, Clear, Save and Print.

#include "controlwnd.h"

#include "aboutwnd.h"
#include "analysisrun.h"
#include "filetypes1.h"
#include "helpwnd.h"
#include "pdftext.h"
#include "printservice.h"
#include "product.h"
#include "realfaults.h"
#include "scripteddialogs.h"
#include "testseam.h"
#include "textstream.h"
#include "ui.h"

#include "application.h"
#include "window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <functional>

#include <sys/stat.h>
#include <optional>

#include <unistd.h>

namespace {

using fwtest::Click;
using fwtest::PressKey;
using fwtest::Str;
using fwtest::TypeText;

// Messages are compared against the program's own constants, converted once from their UTF-16
// form.
const QString kCountMessage = QString::fromUtf16(analysis::kCountMessage);
const QString kFooter = QString::fromUtf16(product::kCopyrightNotice);

// A loadings file of n variables spread over k group factors (round robin),
// with loadings that give every variable a communality below 1.
void WriteLoadings(const QString& path, int n, int k) {
    // The file is written fresh. A failed open stops only this helper, because an ASSERT in a void
    // function just returns; the calling test then goes on without the file.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < n; ++i) {
        // g cycles from 0.400 to 0.670 and s from 0.200 to 0.480, so the largest communality is
        // 0.67² + 0.48² ≈ 0.68, below 1. Item i goes to group i % k + 1. With n 12 and k 3 the
        // first line is "Item1\tGroup1\t0.400\t0.200", and the fourth line returns to Group1.
        const double g = 0.40 + 0.03 * (i % 10);
        const double s = 0.20 + 0.02 * (i % 15);
        f.write(QStringLiteral("Item%1\tGroup%2\t%3\t%4\r\n")
                    .arg(i + 1)
                    .arg(i % k + 1)
                    .arg(g, 0, 'f', 3)
                    .arg(s, 0, 'f', 3)
                    .toUtf8());
    }
}

// A missing or unreadable file gives an empty array, so comparisons against it fail instead of
// throwing.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ControlWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // File types are set up once for the whole suite, and only if no earlier suite has done
        // so.
        if (FileTypes1::Text() == nullptr) FileTypes1::Initialize();
    }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Every test starts with no pending quit request.
        fw::testseam::ResetQuitRequest();
        loadings = dir.filePath(QStringLiteral("loadings.txt"));
        WriteLoadings(loadings, 12, 3);
        // Instance() creates the window when none exists. TearDown destroys it, so each test gets
        // a fresh window with the initial button states.
        w = &ControlWnd::Instance();
        fwtest::ShowAndActivate(*w);
    }

    void TearDown() override {
        // The fault is cleared here as well, so a test that fails between injecting and resetting
        // it does not pass the fault on to the next test.
        fw::testseam::InjectOutputFault(fw::testseam::OutputFault::None);
        fw::DestroyImplicitWindows();
        fw::testseam::ResetQuitRequest();
        // Lets pending events of the destroyed windows run before the next test starts.
        QCoreApplication::processEvents();
    }

    // Types the count into the empty field and presses "Load Data"; the open
    // dialog picks `file`, or is cancelled when there is none.
    void LoadData(const QString& count, const std::optional<QString>& file) {
        // The answer is scripted before the click, because the dialog comes up while the click is
        // being handled.
        if (file) {
            dialogs.AnswerOpen(*file);
        } else {
            dialogs.CancelOpen();
        }
        PressLoadData(count);
    }

    // The same where no open dialog is expected.
    void PressLoadData(const QString& count) {
        // The field is emptied first. The count is then typed key by key, so it passes through the
        // key filter as a user's typing would.
        w->VarFld()->SetText(QString());
        TypeText(*w->VarFld(), count);
        Click(*w->calcBtn());
    }

    void CompleteReport() {
        LoadData(QStringLiteral("12"), loadings);
        // Save becomes enabled only when a report has been appended, so this marks a completed
        // run; the last message explains any failure.
        ASSERT_TRUE(w->saveBtn()->Enabled()) << "the report did not complete: " << Str(dialogs.LastMessage());
    }

    struct Buttons {
        bool save, print, clear;
        // The defaulted equality and PrintTo let EXPECT_EQ compare all three states at once and
        // print them readably on a mismatch.
        friend bool operator==(const Buttons&, const Buttons&) = default;
        friend void PrintTo(const Buttons& b, std::ostream* os) {
            *os << "{save " << b.save << ", print " << b.print << ", clear " << b.clear << "}";
        }
    };
    Buttons ButtonStates() const {
        return {w->saveBtn()->Enabled(), w->printBtn()->Enabled(), w->clearBtn()->Enabled()};
    }

    fwtest::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QString loadings;
    ControlWnd* w = nullptr;
};

// ---------------------------------------------------------------- layout

TEST_F(ControlWndTest, EveryControlSitsAtItsStoredPlaceWithItsStoredSettings) {
    struct Expected {
        const char* name;
        const char* className;
        QRect rect;
        QString text;
        QString tooltip;
        bool enabled;
    };
    // The rows follow the order of Controls(), which is creation order. Each rect is the widget
    // geometry as x, y, width, height.
    const Expected table[] = {
        {"VarFld", "TextField", {149, 124, 60, 20}, "", "", true},
        {"RxxText", "Label", {20, 124, 123, 20}, "Number of variables:", "", true},
        {"clearBtn", "PushButton", {204, 670, 100, 40}, "Clear", "Clear all data and results", false},
        {"calcBtn",
         "PushButton",
         {20, 670, 100, 40},
         "Load Data",
         "Load data so that Lumivar can calculate statistics",
         true},
        {"wCanvas", "Canvas", {11, 4, 64, 65}, "", "", true},
        {"TitleCanvas", "Label", {77, 0, 593, 52}, "Lumivar Reliability for Bifactor Models", "", true},
        {"resultsFld", "TextArea", {20, 150, 650, 500}, "", "", true},
        {"saveBtn", "PushButton", {570, 670, 100, 40}, "Save", "Save results", false},
        {"printBtn", "PushButton", {387, 670, 100, 40}, "Print", "Print results", false},
        {"Info", "PushButton", {637, 115, 40, 40}, "?", "Information about the Lumivar program", true},
        {"Label1", "Label", {109, 50, 528, 19}, "Written by the Lumivar Developers", "", true},
    };

    // The count is checked first so that the indexed loop cannot run past the end of Controls().
    ASSERT_EQ(w->Controls().size(), std::size(table));
    EXPECT_EQ(w->ContentWidget()->size(), QSize(690, 730));
    EXPECT_EQ(w->Widget()->windowTitle(), QStringLiteral("Lumivar"));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const Expected& e = table[i];
        SCOPED_TRACE(e.name);
        auto* c = dynamic_cast<fw::RectControl*>(w->Controls()[i]);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Name(), QString::fromLatin1(e.name)) << "creation order";
        EXPECT_EQ(c->ClassName(), QString::fromLatin1(e.className));
        EXPECT_EQ(c->Widget()->geometry(), e.rect);
        EXPECT_TRUE(c->Widget()->isVisible());
        EXPECT_EQ(c->Tooltip(), e.tooltip);
        EXPECT_EQ(c->Enabled(), e.enabled);
        // Only the text kind that matches the control's class is checked, so the Canvas row's
        // empty text is never compared.
        if (auto* b = dynamic_cast<fw::PushButton*>(c)) {
            EXPECT_EQ(b->Caption(), e.text);
        } else if (auto* l = dynamic_cast<fw::Label*>(c)) {
            EXPECT_EQ(l->Text(), e.text);
        } else if (auto* t = dynamic_cast<fw::TextEdit*>(c)) {
            EXPECT_EQ(t->Text(), e.text);
        }
    }

    // QFontInfo resolves the font actually used rather than the one requested.
    EXPECT_TRUE(QFontInfo(w->resultsFld()->ShownFont()).fixedPitch());
    EXPECT_EQ(w->VarFld()->MaximumCharactersAllowed(), 4);
    EXPECT_TRUE(w->resultsFld()->HasHorizontalScrollbar());
    EXPECT_TRUE(w->resultsFld()->HasVerticalScrollbar());
    ASSERT_TRUE(w->wCanvas()->Backdrop() != nullptr);
    EXPECT_EQ(w->wCanvas()->Backdrop()->width(), 64);
    // The quit item's parent is its menu, and that menu's parent is the menu bar, so this ties the
    // window to the shared bar.
    EXPECT_EQ(w->GetMenuBar(), w->FileQuit()->Parent()->Parent()) << "the shared menu bar";
}

TEST_F(ControlWndTest, StoredListsHoldEveryEntryOfTheirKind) {
    struct Expected {
        const char* name;
        std::size_t entries;
        bool endsWithInitialParent;
    };
    // The counts are exact, so adding or removing a stored property changes them. Only the
    // window's own list and resultsFld's list do not end with InitialParent.
    const Expected table[] = {
        {"ControlWnd", 22, false}, {"VarFld", 41, true},   {"RxxText", 32, true},     {"clearBtn", 29, true},
        {"calcBtn", 29, true},     {"wCanvas", 24, true},  {"TitleCanvas", 32, true}, {"resultsFld", 45, false},
        {"saveBtn", 29, true},     {"printBtn", 29, true}, {"Info", 29, true},        {"Label1", 32, true},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.name);
        const std::vector<fw::PropertyEntry> entries = ControlWnd::StoredList(QString::fromLatin1(e.name)).Read();
        ASSERT_EQ(entries.size(), e.entries);
        EXPECT_EQ(entries.back().name == QStringLiteral("InitialParent"), e.endsWithInitialParent);
        // Each control's list starts with Name, followed by an index entry holding
        // kNoControlIndex. The window's own list is left out of this check.
        if (QByteArray(e.name) != "ControlWnd") {
            EXPECT_EQ(entries[0].name, QStringLiteral("Name"));
            EXPECT_EQ(entries[0].AsText(), QString::fromLatin1(e.name));
            EXPECT_EQ(entries[1].AsInteger(), fw::kNoControlIndex);
        }
    }
    const auto canvas = ControlWnd::StoredList(QStringLiteral("wCanvas")).Read();
    EXPECT_EQ(std::count_if(canvas.begin(), canvas.end(),
                            [](const fw::PropertyEntry& e) { return e.name == QStringLiteral("Transparent"); }),
              2);
    // An unknown name throws rather than returning an empty list.
    EXPECT_THROW(ControlWnd::StoredList(QStringLiteral("nothing")), fw::NilObjectException);
}

TEST_F(ControlWndTest, OneWindowForEveryReferenceAndItsMenuItemsByClass) {
    EXPECT_EQ(&ControlWnd::Instance(), w);
    // Two calls to Instance() still leave only one implicit window.
    EXPECT_EQ(fw::testseam::ImplicitWindowCount(), 1u);

    EXPECT_EQ(w->FileQuit()->ClassName(), QStringLiteral("QuitMenuItem"));
    EXPECT_EQ(w->AboutItem()->ClassName(), QStringLiteral("PrefsMenuItem"));
    const std::pair<QString, fw::Ref<fw::MenuItem>> items[] = {
        {"InfoMenu", w->InfoMenu()},   {"InfoItem", w->InfoItem()},           {"ControlItem", w->ControlItem()},
        {"EditMenu", w->EditMenu()},   {"EditSelectAll", w->EditSelectAll()}, {"UntitledMenu0", w->UntitledMenu0()},
        {"EditClear", w->EditClear()}, {"EditPaste", w->EditPaste()},         {"EditCopy", w->EditCopy()},
        {"EditCut", w->EditCut()},     {"UntitledMenu1", w->UntitledMenu1()}, {"EditUndo", w->EditUndo()},
        {"FileMenu", w->FileMenu()},
    };
    for (const auto& [name, item] : items) EXPECT_EQ(item->Name(), name);

    // Event names are matched exactly: "Close" is implemented, while "close" is not.
    for (const char* event : {"AddMenuHandlers", "Close", "CreateControls", "Layout"}) {
        EXPECT_TRUE(w->IsEventImplemented(QString::fromLatin1(event))) << event;
    }
    for (const char* event : {"MouseDown", "KeyDown", "Open", "close"}) {
        EXPECT_FALSE(w->IsEventImplemented(QString::fromLatin1(event))) << event;
    }
}

// ---------------------------------------------------------------- key filter

TEST_F(ControlWndTest, CountFieldTakesDigitsBackspaceAndTabOnly) {
    struct Case {
        const char* what;
        std::function<void(fw::TextField&)> press;
        QString expected;  // the field's text afterwards, starting from "12"
        int beeps;
    };
    // Each case starts from "12" with the cursor at the end. The fifth digit is dropped by the
    // four-character limit without a beep, while every rejected key beeps once. So "3x.9" keeps
    // the 3 and the 9 and beeps twice.
    const Case cases[] = {
        {"digit", [](fw::TextField& f) { TypeText(f, QStringLiteral("7")); }, "127", 0},
        {"letter", [](fw::TextField& f) { TypeText(f, QStringLiteral("a")); }, "12", 1},
        {"point", [](fw::TextField& f) { TypeText(f, QStringLiteral(".")); }, "12", 1},
        {"minus", [](fw::TextField& f) { TypeText(f, QStringLiteral("-")); }, "12", 1},
        {"space", [](fw::TextField& f) { TypeText(f, QStringLiteral(" ")); }, "12", 1},
        {"return", [](fw::TextField& f) { PressKey(f, Qt::Key_Return); }, "12", 1},
        {"backspace", [](fw::TextField& f) { PressKey(f, Qt::Key_Backspace); }, "1", 0},
        {"tab", [](fw::TextField& f) { PressKey(f, Qt::Key_Tab); }, "12", 0},
        {"fifth digit", [](fw::TextField& f) { TypeText(f, QStringLiteral("345")); }, "1234", 0},
        {"mixed", [](fw::TextField& f) { TypeText(f, QStringLiteral("3x.9")); }, "1239", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fw::TextField& field = *w->VarFld();
        field.SetText(QStringLiteral("12"));
        field.SetFocus();
        // With the cursor at the end, a digit appends and Backspace removes the 2.
        field.LineEdit()->setCursorPosition(2);
        const int before = fw::testseam::BeepCount();
        c.press(field);
        EXPECT_EQ(field.Text(), c.expected);
        EXPECT_EQ(fw::testseam::BeepCount() - before, c.beeps);
    }
    // None of these keys may bring up a message box.
    EXPECT_TRUE(dialogs.Messages().isEmpty());
}

TEST_F(ControlWndTest, KeyFilterJudgesTheFirstCharacterOfTheKeyText) {
    fw::TextField& field = *w->VarFld();
    // The handler is called directly; a true result means the key was consumed, and it must beep
    // exactly once. Only the first character decides, so "5x" passes and "x5" is stopped. Codes 8
    // and 9 pass while 13, 27 and 127 are stopped. '/' and ':' are the characters just below and
    // just above the digits.
    const struct {
        QString key;
        bool consumed;
    } cases[] = {{"0", false},
                 {"9", false},
                 {"5x", false},
                 {"x5", true},
                 {QString(QChar(8)), false},
                 {QString(QChar(9)), false},
                 {QString(QChar(13)), true},
                 {QString(QChar(27)), true},
                 {QString(QChar(127)), true},
                 {"/", true},
                 {":", true}};
    for (const auto& c : cases) {
        const int before = fw::testseam::BeepCount();
        EXPECT_EQ(w->VarFld_KeyDown(field, c.key), c.consumed) << Str(c.key);
        EXPECT_EQ(fw::testseam::BeepCount() - before, c.consumed ? 1 : 0) << Str(c.key);
    }
}

// ---------------------------------------------------------------- the run

TEST_F(ControlWndTest, RejectedCountShowsItsMessageAndFocusesTheField) {
    // An empty count, counts that are too small, zero and four-digit counts all get the same
    // message.
    for (const QString& count :
         {QString(), QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("1000"), QStringLiteral("9999")}) {
        SCOPED_TRACE(Str(count));
        dialogs.ClearMessages();
        w->VarFld()->SetText(count);
        // Focus is moved away first, so the test can see the rejection put it back on the count
        // field.
        w->resultsFld()->SetFocus();
        Click(*w->calcBtn());
        EXPECT_EQ(dialogs.Messages(), QStringList{kCountMessage});
        EXPECT_TRUE(w->VarFld()->HasFocus());
        // A rejected count stops before any file dialog, and a fresh window keeps all three
        // optional buttons disabled.
        EXPECT_TRUE(dialogs.Requests().empty()) << "no file dialog";
        EXPECT_EQ(ButtonStates(), (Buttons{false, false, false}));
        EXPECT_TRUE(w->resultsFld()->Text().isEmpty());
    }
}

TEST_F(ControlWndTest, CancelledOpenDialogEndsWithTheFactorCountMessageForOne) {
    w->resultsFld()->SetFocus();
    // With no file chosen, the run reports a factor count of 1. The expected states have Print
    // enabled while Save and Clear stay disabled.
    LoadData(QStringLiteral("3"), std::nullopt);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].kind, fwtest::ScriptedDialogs::Kind::Open);
    EXPECT_EQ(dialogs.Requests()[0].filter, QStringLiteral("text/plain"));
    EXPECT_EQ(dialogs.Messages(), QStringList{QStringLiteral("Number of factors is 1.  Must be 2-99.")});
    EXPECT_TRUE(w->VarFld()->HasFocus());
    EXPECT_EQ(ButtonStates(), (Buttons{false, true, false}));
    EXPECT_TRUE(w->resultsFld()->Text().isEmpty());
}

TEST_F(ControlWndTest, ReportIsAppendedBelowWhatTheAreaHolds) {
    CompleteReport();
    const QString first = w->resultsFld()->Text();
    // Each report ends in CR LF and contains its footer once, so counting footers counts reports.
    EXPECT_TRUE(first.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(first.count(kFooter), 1);
    EXPECT_TRUE(first.contains(QStringLiteral("loadings.txt")));
    EXPECT_TRUE(dialogs.Messages().isEmpty());

    // A second run, on another file, goes below the first report.
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    WriteLoadings(other, 8, 2);
    LoadData(QStringLiteral("8"), other);
    const QString both = w->resultsFld()->Text();
    // Appending keeps the first report unchanged as a prefix, and the part after it names only the
    // second file.
    EXPECT_TRUE(both.startsWith(first));
    EXPECT_EQ(both.count(kFooter), 2);
    EXPECT_TRUE(both.mid(first.size()).contains(QStringLiteral("other.txt")));
    EXPECT_FALSE(both.mid(first.size()).contains(QStringLiteral("loadings.txt")));
    EXPECT_TRUE(dialogs.Messages().isEmpty());
}

// The line at the top of the results area's view, as the widget maps its
// viewport to the text.
int TopLine(fw::TextArea& area) {
    QPlainTextEdit* editor = area.Editor();
    // A point just inside the document margin (the margin plus 2 pixels) hits the first visible
    // line, and its block number is that line's index.
    const int inset = static_cast<int>(editor->document()->documentMargin()) + 2;
    return editor->cursorForPosition(QPoint(inset, inset)).blockNumber();
}

// Returns the text of block number `line`, counted the same way as TopLine.
QString LineText(fw::TextArea& area, int line) { return area.Editor()->document()->findBlockByNumber(line).text(); }

TEST_F(ControlWndTest, CompletedRunShowsItsReportFromTheDateLineAtTheLeftEdge) {
    fw::TextArea& area = *w->resultsFld();
    QScrollBar* across = area.Editor()->horizontalScrollBar();
    CompleteReport();
    // Events are processed so the editor has finished laying out and scrolling before the view is
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(TopLine(area), 0);
    EXPECT_TRUE(LineText(area, 0).startsWith(QStringLiteral("Date: ")));

    // Two more runs, each with the view scrolled elsewhere before it: to the
    // first lines and to the right edge, then to the end.
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        const int reportStart = static_cast<int>(area.Text().count(QStringLiteral("\r\n")));
        QCoreApplication::processEvents();
        across->setValue(across->maximum());
        ASSERT_GT(across->value(), 0) << "the report's lines are wider than the area";
        area.Editor()->verticalScrollBar()->setValue(run == 2 ? 3 : area.Editor()->verticalScrollBar()->maximum());

        LoadData(QStringLiteral("12"), loadings);
        ASSERT_TRUE(dialogs.Messages().isEmpty()) << Str(dialogs.LastMessage());
        QCoreApplication::processEvents();

        ASSERT_TRUE(LineText(area, reportStart).startsWith(QStringLiteral("Date: ")));
        // A finished run puts its date line at the top of the view and resets the horizontal
        // scroll to the left edge.
        EXPECT_EQ(TopLine(area), reportStart);
        EXPECT_EQ(across->value(), 0);
    }
}

TEST_F(ControlWndTest, RunThatEndsEarlyLeavesTheViewAlone) {
    const QString shortFile = dir.filePath(QStringLiteral("short.txt"));
    WriteLoadings(shortFile, 5, 2);  // fewer lines than the count asks for
    fw::TextArea& area = *w->resultsFld();
    QScrollBar* down = area.Editor()->verticalScrollBar();
    QScrollBar* across = area.Editor()->horizontalScrollBar();
    CompleteReport();
    CompleteReport();
    const QString before = area.Text();

    struct Case {
        const char* how;
        QString count;
        std::optional<QString> file;  // nullopt: the open dialog is cancelled
        bool dialog;                  // whether the open dialog comes up
    };
    // These are the three ways a run stops before appending anything: a rejected count, a
    // cancelled dialog, and a file with fewer lines than the count.
    const Case cases[] = {
        {"count rejected", "2", std::nullopt, false},
        {"open dialog cancelled", "12", std::nullopt, true},
        {"file too short", "12", shortFile, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QCoreApplication::processEvents();
        // The view is set to the same place before each case, because each case checks that the
        // view was not moved.
        down->setValue(5);
        across->setValue(40);
        ASSERT_EQ(TopLine(area), 5);
        dialogs.ClearMessages();

        if (c.dialog) {
            LoadData(c.count, c.file);
        } else {
            PressLoadData(c.count);
        }
        QCoreApplication::processEvents();

        // Each early end shows exactly one message and leaves the text and both scroll positions
        // as they were.
        EXPECT_EQ(dialogs.Messages().size(), 1);
        EXPECT_EQ(area.Text(), before);
        EXPECT_EQ(TopLine(area), 5);
        EXPECT_EQ(down->value(), 5);
        EXPECT_EQ(across->value(), 40);
    }
}

TEST_F(ControlWndTest, OpenAndSaveDialogsStartInTheFolderLastChosenInEither) {
    QTemporaryDir saveDir;
    ASSERT_TRUE(saveDir.isValid());
    const QString saved = QDir(saveDir.path()).filePath(QStringLiteral("results.txt"));

    // This produces five dialogs in order: open, cancelled save, answered save, cancelled open,
    // open.
    CompleteReport();      // open: chooses the loadings in `dir`
    dialogs.CancelSave();  // save: cancelled, so nothing is chosen
    Click(*w->saveBtn());
    dialogs.AnswerSave(saved);  // save: chooses a file in `saveDir`
    Click(*w->saveBtn());
    dialogs.CancelOpen();  // open: cancelled
    PressLoadData(QStringLiteral("12"));
    CompleteReport();  // open

    using Kind = fwtest::ScriptedDialogs::Kind;
    // The first dialog has no folder to start in. Each later dialog starts in the folder of the
    // last file actually chosen, so cancelled dialogs change nothing. Both saves therefore start
    // in dir, and both later opens start in saveDir.
    const struct {
        Kind kind;
        QString startFolder;
    } expected[] = {
        {Kind::Open, QString()},  // the first dialog starts where it starts on its own
        {Kind::Save, dir.path()}, {Kind::Save, dir.path()}, {Kind::Open, saveDir.path()}, {Kind::Open, saveDir.path()},
    };
    ASSERT_EQ(dialogs.Requests().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dialogs.Requests()[i].kind, expected[i].kind);
        EXPECT_EQ(dialogs.Requests()[i].startFolder, expected[i].startFolder);
    }
    // The answered save did write its file.
    EXPECT_TRUE(QFileInfo::exists(saved));
    // The second open dialog was cancelled: its run ended with the factor count.
    EXPECT_EQ(dialogs.Messages(), QStringList{QStringLiteral("Number of factors is 1.  Must be 2-99.")});
}

TEST_F(ControlWndTest, ButtonStatesForEveryWayARunEnds) {
    const QString shortFile = dir.filePath(QStringLiteral("short.txt"));
    WriteLoadings(shortFile, 5, 2);  // fewer lines than the count asks for
    struct Case {
        const char* how;
        bool afterReport;  // a completed report first, else a fresh window
        QString count;
        std::optional<QString> file;
        QString message;  // the start of the message shown; empty = none
        Buttons expected;
    };
    // After a report, a factor or exception failure disables Save but keeps Clear, while a
    // rejected count leaves all three buttons as they were. In a fresh window, only the count case
    // keeps Print disabled.
    const Case cases[] = {
        {"count rejected, fresh", false, "2", std::nullopt, kCountMessage, {false, false, false}},
        {"count rejected, after a report", true, "2", std::nullopt, kCountMessage, {true, true, true}},
        {"factors rejected, fresh", false, "12", std::nullopt, "Number of factors is 1.", {false, true, false}},
        {"factors rejected, after a report", true, "12", std::nullopt, "Number of factors is 1.", {false, true, true}},
        {"exception, fresh", false, "12", shortFile, "", {false, true, false}},
        {"exception, after a report", true, "12", shortFile, "", {false, true, true}},
        {"report complete", false, "12", loadings, "", {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case begins with a new window, so the fresh cases see the initial button states.
        fw::DestroyImplicitWindows();
        w = &ControlWnd::Instance();
        fwtest::ShowAndActivate(*w);
        if (c.afterReport) CompleteReport();
        const QString before = w->resultsFld()->Text();
        dialogs.ClearMessages();
        const int unhandledBefore = fw::testseam::UnhandledExceptionCount();

        // Cases that expect the count message go through PressLoadData, since no open dialog comes
        // up for them.
        if (c.message == kCountMessage) {
            PressLoadData(c.count);
        } else {
            LoadData(c.count, c.file);
        }

        EXPECT_EQ(ButtonStates(), c.expected);
        // The short file makes the run throw. The exception reaches the unhandled-exception
        // handler exactly once, and its message names the file.
        const bool exception = c.file == shortFile;
        EXPECT_EQ(fw::testseam::UnhandledExceptionCount() - unhandledBefore, exception ? 1 : 0);
        if (exception) {
            ASSERT_EQ(dialogs.Messages().size(), 1);
            EXPECT_TRUE(dialogs.Messages()[0].contains(QStringLiteral("short.txt"))) << Str(dialogs.Messages()[0]);
            EXPECT_EQ(w->resultsFld()->Text(), before) << "nothing appended";
        } else if (!c.message.isEmpty()) {
            ASSERT_EQ(dialogs.Messages().size(), 1);
            EXPECT_TRUE(dialogs.Messages()[0].startsWith(c.message)) << Str(dialogs.Messages()[0]);
            EXPECT_EQ(w->resultsFld()->Text(), before) << "nothing appended";
            EXPECT_TRUE(w->VarFld()->HasFocus());
        } else {
            EXPECT_TRUE(dialogs.Messages().isEmpty());
            EXPECT_GT(w->resultsFld()->Text().size(), before.size());
        }
        // calcBtn and Info stay enabled after every kind of ending.
        EXPECT_TRUE(w->calcBtn()->Enabled());
        EXPECT_TRUE(w->Info()->Enabled());
    }
}

TEST_F(ControlWndTest, ClearEmptiesBothFieldsAndDisablesSaveAndPrint) {
    CompleteReport();
    // Clear is pressed twice: the second press on empty fields gives the same result, and the
    // button stays enabled.
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        w->resultsFld()->SetFocus();
        Click(*w->clearBtn());
        EXPECT_TRUE(w->VarFld()->Text().isEmpty());
        EXPECT_TRUE(w->resultsFld()->Text().isEmpty());
        // Clear moves focus back to the count field.
        EXPECT_TRUE(w->VarFld()->HasFocus());
        EXPECT_EQ(ButtonStates(), (Buttons{false, false, true}));
        EXPECT_TRUE(w->calcBtn()->Enabled());
    }
    EXPECT_TRUE(dialogs.Messages().isEmpty());
}

TEST_F(ControlWndTest, DisabledButtonsOfAFreshWindowDoNothing) {
    w->VarFld()->SetText(QStringLiteral("12"));
    w->resultsFld()->SetText(QStringLiteral("typed by the user"));
    // In a fresh window these buttons start disabled. Clicking them must open no dialog and change
    // no text.
    for (fw::PushButton* button : {w->clearBtn().get(), w->saveBtn().get(), w->printBtn().get()}) {
        SCOPED_TRACE(Str(button->Name()));
        ASSERT_FALSE(button->Enabled());
        Click(*button);
        EXPECT_TRUE(dialogs.Requests().empty()) << "no save or printer dialog";
        EXPECT_TRUE(dialogs.Messages().isEmpty());
        EXPECT_EQ(w->VarFld()->Text(), QStringLiteral("12"));
        EXPECT_EQ(w->resultsFld()->Text(), QStringLiteral("typed by the user"));
        EXPECT_EQ(ButtonStates(), (Buttons{false, false, false}));
    }
}

TEST_F(ControlWndTest, HelpButtonShowsOneHelpWindow) {
    Click(*w->Info());
    EXPECT_TRUE(helpWnd::Instance().IsShown());
    helpWnd* help = &helpWnd::Instance();
    // The main window is activated again so the second click reaches its Info button. The help
    // window is reused, leaving two implicit windows.
    fwtest::ShowAndActivate(*w);
    Click(*w->Info());
    EXPECT_EQ(&helpWnd::Instance(), help);
    EXPECT_EQ(fw::testseam::ImplicitWindowCount(), 2u);
    EXPECT_TRUE(w->IsShown());
}

// ---------------------------------------------------------------- Save

TEST_F(ControlWndTest, SaveWritesTheTextAndOneLineEndInUtf8) {
    const QString path = dir.filePath(QStringLiteral("one.txt"));
    CompleteReport();
    dialogs.AnswerSave(path);
    Click(*w->saveBtn());
    // The first request was the open dialog from CompleteReport. The second is the save dialog,
    // with its filter and suggested name.
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_EQ(dialogs.Requests()[1].kind, fwtest::ScriptedDialogs::Kind::Save);
    EXPECT_EQ(dialogs.Requests()[1].filter, QStringLiteral("text/plain"));
    EXPECT_EQ(dialogs.Requests()[1].defaultName, QStringLiteral("LumivarResults.txt"));
    const QByteArray one = ReadAll(path);
    // The file holds the area's text in UTF-8 followed by one more CR LF. Since the text already
    // ends in CR LF, the file ends in two of them.
    EXPECT_EQ(one, w->resultsFld()->Text().toUtf8() + "\r\n");
    EXPECT_TRUE(one.endsWith("\r\n\r\n"));
    EXPECT_TRUE(dialogs.Messages().isEmpty());

    // Two reports and a line the user typed (with a character outside ASCII),
    // saved onto the same file: it is replaced, not appended to.
    LoadData(QStringLiteral("12"), loadings);
    w->resultsFld()->SetFocus();
    w->resultsFld()->Editor()->moveCursor(QTextCursor::End);
    TypeText(*w->resultsFld(), QStringLiteral("note "));
    // ω is sent as key text with no key code, so it reaches the editor as typed text outside
    // ASCII.
    QTest::sendKeyEvent(QTest::Click, w->resultsFld()->Editor(), Qt::Key_unknown, QStringLiteral("ω"), Qt::NoModifier);
    PressKey(*w->resultsFld(), Qt::Key_Return);
    dialogs.AnswerSave(path);
    Click(*w->saveBtn());
    const QString text = w->resultsFld()->Text();
    EXPECT_EQ(text.count(kFooter), 2);
    EXPECT_TRUE(text.endsWith(QStringLiteral("note ω\r\n")));
    EXPECT_EQ(ReadAll(path), text.toUtf8() + "\r\n");
    // The pattern, with Hidden included, catches any leftover file whose name starts with one.txt.
    EXPECT_EQ(QDir(dir.path()).entryList({"one.txt*"}, QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary file left";
}

TEST_F(ControlWndTest, CancelledSaveWritesNothing) {
    CompleteReport();
    dialogs.CancelSave();
    Click(*w->saveBtn());
    // Nothing was written: the folder still holds only the loadings file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "only the loadings file";
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    EXPECT_EQ(ButtonStates(), (Buttons{true, true, true}));
}

TEST_F(ControlWndTest, FailedSaveLeavesTheEarlierFileAndReportsTheFile) {
    using Fault = fw::testseam::OutputFault;
    const QByteArray earlier = "an earlier file\r\n";
    struct Case {
        const char* what;
        Fault fault;
        bool inMissingFolder;
    };
    // Each case fails a different step of writing the file: the target folder, creation, a write,
    // or the final commit.
    const Case cases[] = {
        {"the folder does not exist", Fault::None, true},
        {"the file cannot be created", Fault::Create, false},
        {"a write fails midway", Fault::Write, false},
        {"the file cannot be completed", Fault::Commit, false},
    };
    CompleteReport();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir target;
        // In the missing-folder case no earlier file is written, and the save must not create the
        // folder.
        const QString folder = c.inMissingFolder ? target.filePath(QStringLiteral("missing")) : target.path();
        const QString path = QDir(folder).filePath(QStringLiteral("results.txt"));
        if (!c.inMissingFolder) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        dialogs.ClearMessages();
        const int unhandledBefore = fw::testseam::UnhandledExceptionCount();
        // The fault is active only for this one click and is cleared right after, so the next case
        // starts with none.
        fw::testseam::InjectOutputFault(c.fault);
        dialogs.AnswerSave(path);
        Click(*w->saveBtn());
        fw::testseam::InjectOutputFault(Fault::None);

        // Each failure counts as one unhandled exception and shows one message naming the file.
        // The earlier file stays byte for byte the same, and the buttons keep their states.
        EXPECT_EQ(fw::testseam::UnhandledExceptionCount() - unhandledBefore, 1);
        ASSERT_EQ(dialogs.Messages().size(), 1);
        EXPECT_TRUE(dialogs.Messages()[0].contains(QStringLiteral("results.txt"))) << Str(dialogs.Messages()[0]);
        if (c.inMissingFolder) {
            EXPECT_FALSE(QFileInfo::exists(folder));
        } else {
            EXPECT_EQ(ReadAll(path), earlier);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
        }
        EXPECT_EQ(ButtonStates(), (Buttons{true, true, true}));
        EXPECT_TRUE(w->IsShown());
    }
}

TEST_F(ControlWndTest, SaveOnAFullDiskSaysSoAndLosesNothing) {
    if (!realfaults::IsRoot()) GTEST_SKIP() << "mounting a small disk needs root";
    CompleteReport();
    // Three reports give about 8 KB of text, more than either amount of free space left below, so
    // the save cannot complete in either case.
    for (int i = 0; i < 2; ++i) LoadData(QStringLiteral("12"), loadings);  // three reports, about 8 KB
    const QString text = w->resultsFld()->Text();
    for (const qint64 free : {qint64{4096}, qint64{0}}) {
        SCOPED_TRACE(free);
        // Each case gets a new 64 KB disk, so space used in the previous case does not carry over.
        realfaults::SmallDisk disk(64 * 1024);
        ASSERT_TRUE(disk.Mounted());
        const QString path = disk.Path(QStringLiteral("results.txt"));
        // The earlier file is written before the space is taken away, so the test can check
        // afterwards that it was neither truncated nor replaced.
        const QByteArray earlier(3000, 'e');
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        disk.LeaveFree(free);
        dialogs.ClearMessages();
        dialogs.AnswerSave(path);
        Click(*w->saveBtn());

        ASSERT_EQ(dialogs.Messages().size(), 1);
        // The message quotes the file name and carries the system's error text.
        EXPECT_TRUE(dialogs.Messages()[0].contains(QStringLiteral("\"results.txt\""))) << Str(dialogs.Messages()[0]);
        EXPECT_TRUE(dialogs.Messages()[0].contains(QStringLiteral("No space left on device")))
            << Str(dialogs.Messages()[0]);
        EXPECT_TRUE(ReadAll(path) == earlier) << "the earlier file changed";
        EXPECT_EQ(w->resultsFld()->Text(), text);
        EXPECT_EQ(ButtonStates(), (Buttons{true, true, true}));
        EXPECT_TRUE(w->IsShown());
    }
}

TEST_F(ControlWndTest, LoadDataRefusesSourcesThatAreNoFileAtOnce) {
    CompleteReport();
    const QString text = w->resultsFld()->Text();
    const QString fifo = dir.filePath(QStringLiteral("pipe.txt"));
    // A named pipe, a device and a folder are none of them regular files. Each must be refused
    // with a message quoting its name, and the text must stay unchanged.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), dir.path()}) {
        SCOPED_TRACE(Str(path));
        dialogs.ClearMessages();
        LoadData(QStringLiteral("12"), path);
        ASSERT_EQ(dialogs.Messages().size(), 1);
        EXPECT_TRUE(dialogs.Messages()[0].contains(QStringLiteral("\"%1\"").arg(QFileInfo(path).fileName())))
            << Str(dialogs.Messages()[0]);
        EXPECT_TRUE(dialogs.Messages()[0].contains(QStringLiteral("not a regular file"))) << Str(dialogs.Messages()[0]);
        EXPECT_EQ(w->resultsFld()->Text(), text);
        // The refusal ends the run like a failed one: Save is disabled, while Print and Clear stay
        // enabled.
        EXPECT_EQ(ButtonStates(), (Buttons{false, true, true}));
    }
}

// ---------------------------------------------------------------- Print

TEST_F(ControlWndTest, PrintDrawsTheTextPageByPageWithNoEmptyLastPage) {
    CompleteReport();
    const QString onePdf = dir.filePath(QStringLiteral("one.pdf"));
    dialogs.PrintToPdf(onePdf);
    Click(*w->printBtn());
    // PdfPageCount reads back how many pages were written to the PDF.
    const int onePages = fwtest::PdfPageCount(onePdf);
    EXPECT_GE(onePages, 1);

    for (int i = 0; i < 3; ++i) LoadData(QStringLiteral("12"), loadings);
    const QString fourPdf = dir.filePath(QStringLiteral("four.pdf"));
    dialogs.PrintToPdf(fourPdf);
    Click(*w->printBtn());
    const int fourPages = fwtest::PdfPageCount(fourPdf);
    EXPECT_GT(fourPages, onePages);
    // Four reports must take more pages than one report, but no more than four times as many.
    EXPECT_LE(fourPages, 4 * onePages);
    EXPECT_TRUE(dialogs.Messages().isEmpty());

    const std::optional<QStringList> pages = fwtest::PdfLayoutPages(fourPdf);
    // Reading the pages' text needs an external tool. Without it, the remaining page checks are
    // skipped.
    if (!pages) GTEST_SKIP() << "pdftotext is not available to read the pages back";
    ASSERT_EQ(pages->size(), fourPages);
    // Every page must hold some text, so there is no empty last page. The footer count shows each
    // report was printed exactly once.
    for (int i = 0; i < pages->size(); ++i) EXPECT_FALSE((*pages)[i].trimmed().isEmpty()) << "page " << i + 1;
    EXPECT_EQ(pages->join(QString()).count(kFooter), 4) << "every report printed, none twice";
}

TEST_F(ControlWndTest, CancelledPrintPrintsNothing) {
    CompleteReport();
    dialogs.CancelPrint();
    Click(*w->printBtn());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "only the loadings file";
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    EXPECT_EQ(ButtonStates(), (Buttons{true, true, true}));
}

// The page layout that Qt's printer dialog gives a PDF on this paper.
QPageLayout DialogLayout(QPageSize::PageSizeId paper) {
    // A new printer object for the given paper supplies the paint rectangle that word boxes are
    // compared against.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(paper));
    return printer.pageLayout();
}

TEST_F(ControlWndTest, PrintKeepsEveryCharacterOfTheWidestReportOnA4AndLetter) {
    // 99 group factors make the widest report lines; one line without any
    // space must be cut anywhere.
    const QString big = dir.filePath(QStringLiteral("loadings999.txt"));
    // This uses 999 variables over 99 factors, the largest count the field accepts. The appended
    // 1500-character line has no space, so it stays on the page only if it is cut at any
    // character.
    WriteLoadings(big, 999, 99);
    LoadData(QStringLiteral("999"), big);
    ASSERT_TRUE(w->saveBtn()->Enabled()) << Str(dialogs.LastMessage());
    w->resultsFld()->AppendText(QStringLiteral("0123456789").repeated(150) + QStringLiteral("\r\n"));
    const QString text = w->resultsFld()->Text();

    struct Case {
        const char* name;
        QPageSize::PageSizeId paper;
    };
    for (const Case c : {Case{"A4", QPageSize::A4}, Case{"Letter", QPageSize::Letter}}) {
        SCOPED_TRACE(c.name);
        const QString pdf = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        dialogs.PrintToPdf(pdf, c.paper);
        Click(*w->printBtn());
        ASSERT_TRUE(dialogs.Messages().isEmpty()) << Str(dialogs.LastMessage());
        EXPECT_EQ(dialogs.Requests().back().jobTitle, QStringLiteral("Lumivar results"));

        const std::optional<QStringList> pages = fwtest::PdfLayoutPages(pdf);
        const std::optional<std::vector<fwtest::PdfPage>> words = fwtest::PdfWords(pdf);
        const std::optional<QString> title = fwtest::PdfInfoField(pdf, QStringLiteral("Title"));
        if (!pages || !words || !title) GTEST_SKIP() << "poppler's pdftotext and pdfinfo are not available";

        // Spaces and line breaks are removed from both sides. Wrapping and page breaks then do not
        // matter, but every other character must appear in the same order.
        const QString printed = fwtest::WithoutSpace(pages->join(QString()));
        const QString expected = fwtest::WithoutSpace(text);
        if (printed != expected) {
            // On a difference, the first mismatching index is found, and 40 characters from that
            // point are shown from both sides.
            qsizetype i = 0;
            while (i < printed.size() && i < expected.size() && printed[i] == expected[i]) ++i;
            ADD_FAILURE() << "the printout differs from the text at character " << i << ": printed \""
                          << Str(printed.mid(i, 40)) << "\", expected \"" << Str(expected.mid(i, 40)) << "\"";
        }
        // Word boxes and this rectangle are both in points. A word may extend half a point past
        // either side and two points past the bottom.
        const QRectF printable = DialogLayout(c.paper).paintRect(QPageLayout::Point);
        int outside = 0;
        for (const fwtest::PdfPage& page : *words) {
            for (const fwtest::PdfWord& word : page.words) {
                if (word.box.left() < printable.left() - 0.5 || word.box.right() > printable.right() + 0.5 ||
                    word.box.bottom() > printable.bottom() + 2) {
                    // Only the first five words outside the area are reported; the total is
                    // checked afterwards.
                    if (++outside <= 5) ADD_FAILURE() << "outside the printable area: " << Str(word.text);
                }
            }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(*title, QStringLiteral("Lumivar results"));
    }
}

TEST_F(ControlWndTest, PrintToAFullDiskReportsTheFileAndKeepsTheEarlierOne) {
    if (!realfaults::IsRoot()) GTEST_SKIP() << "mounting a small disk needs root";
    // A 256 KB disk holds an earlier printout before its free space is reduced to nothing.
    realfaults::SmallDisk disk(256 * 1024);
    ASSERT_TRUE(disk.Mounted());
    const QString path = disk.Path(QStringLiteral("results.pdf"));
    const QByteArray earlier = "an earlier printout";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(earlier), earlier.size());
    }
    disk.LeaveFree(0);

    CompleteReport();
    const int unhandledBefore = fw::testseam::UnhandledExceptionCount();
    dialogs.PrintToPdf(path);
    Click(*w->printBtn());

    // The failed print counts as one unhandled exception, with one message naming the file and the
    // system error.
    EXPECT_EQ(fw::testseam::UnhandledExceptionCount() - unhandledBefore, 1);
    ASSERT_EQ(dialogs.Messages().size(), 1);
    const QString message = dialogs.Messages()[0];
    EXPECT_TRUE(message.contains(QStringLiteral("results.pdf"))) << Str(message);
    EXPECT_TRUE(message.contains(QStringLiteral("No space left on device"))) << Str(message);
    EXPECT_EQ(ReadAll(path), earlier);
    QDir folder(QFileInfo(path).path());
    // Only the disk's filler file and the untouched earlier printout remain.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("filler"), QStringLiteral("results.pdf")}))
        << "no temporary file left";
    EXPECT_EQ(ButtonStates(), (Buttons{true, true, true}));
    EXPECT_TRUE(w->IsShown());
}

TEST_F(ControlWndTest, PrintToAPrinterThatDoesNotExistReportsThePrinter) {
#if !defined(LUMIVAR_HAVE_CUPS)
    GTEST_SKIP() << "built without CUPS: Qt's own print engine does not report jobs that go astray";
#endif
    CompleteReport();
    // The process id keeps the printer name distinct between test processes.
    const QString name = QStringLiteral("lumivar-no-such-printer-%1").arg(::getpid());
    // First with no print service at all (gone while the dialog was open),
    // then with one that does not know the printer.
    for (const bool service : {false, true}) {
        SCOPED_TRACE(service ? "a print service that does not know it" : "no print service");
        if (service) {
            QString reason;
            if (fwtest::PrivatePrintService::Start(&reason) == nullptr) {
                GTEST_SKIP() << "no print service of the tests' own can run here: " << Str(reason);
            }
        } else if (fwtest::PrivatePrintService::Running()) {
            continue;  // started by an earlier test of this process
        }
        dialogs.ClearMessages();
        const int unhandledBefore = fw::testseam::UnhandledExceptionCount();
        dialogs.PrintToPrinter(name);
        Click(*w->printBtn());
        EXPECT_EQ(fw::testseam::UnhandledExceptionCount() - unhandledBefore, 1);
        ASSERT_EQ(dialogs.Messages().size(), 1);
        EXPECT_TRUE(dialogs.Messages()[0].contains(QLatin1Char('"') + name + QLatin1Char('"')))
            << Str(dialogs.Messages()[0]);
        // The expected wording depends on the case: a printer the service does not know, or a
        // service that does not answer.
        EXPECT_TRUE(dialogs.Messages()[0].contains(service ? QStringLiteral("does not exist")
                                                           : QStringLiteral("the print service does not answer")))
            << Str(dialogs.Messages()[0]);
        EXPECT_EQ(ButtonStates(), (Buttons{true, true, true}));
    }
}

TEST_F(ControlWndTest, PrintToAQueueReportsAJobItRejects) {
#if !defined(LUMIVAR_HAVE_CUPS)
    GTEST_SKIP() << "built without CUPS: Qt's own print engine does not report jobs that go astray";
#endif
    QString reason;
    fwtest::PrivatePrintService* service = fwtest::PrivatePrintService::Start(&reason);
    if (service == nullptr) GTEST_SKIP() << "no print service of the tests' own can run here: " << Str(reason);
    CompleteReport();
    // A queue that accepts jobs must print with no message. A queue that rejects them must give
    // exactly one message naming it.
    for (const bool accepts : {true, false}) {
        SCOPED_TRACE(accepts ? "accepting jobs" : "rejecting jobs");
        const QString name = QStringLiteral("lumivar-%1-%2")
                                 .arg(accepts ? QStringLiteral("taking") : QStringLiteral("rejecting"))
                                 .arg(::getpid());
        QString error;
        // Each case adds its own queue to the tests' print service.
        ASSERT_TRUE(service->AddQueue(name, accepts, &error)) << Str(error);
        dialogs.ClearMessages();
        const int unhandledBefore = fw::testseam::UnhandledExceptionCount();
        dialogs.PrintToPrinter(name);
        Click(*w->printBtn());
        if (accepts) {
            EXPECT_EQ(fw::testseam::UnhandledExceptionCount(), unhandledBefore);
            EXPECT_TRUE(dialogs.Messages().isEmpty()) << Str(dialogs.LastMessage());
            continue;
        }
        EXPECT_EQ(fw::testseam::UnhandledExceptionCount() - unhandledBefore, 1);
        ASSERT_EQ(dialogs.Messages().size(), 1);
        EXPECT_TRUE(dialogs.Messages()[0].contains(QLatin1Char('"') + name + QLatin1Char('"')))
            << Str(dialogs.Messages()[0]);
        EXPECT_TRUE(dialogs.Messages()[0].contains(QStringLiteral("not accepting jobs"))) << Str(dialogs.Messages()[0]);
        EXPECT_EQ(ButtonStates(), (Buttons{true, true, true}));
    }
}

}  // namespace
