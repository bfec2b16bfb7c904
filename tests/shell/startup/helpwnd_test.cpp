// The help window: its size limits, its text area following the window's
// edges, the help text carried by the program, and the stored lists of the
// help and about windows.

#include "shelltest.h"

#include "helptext.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>

#include <cstdlib>

#include <vector>

using namespace shelltest;

namespace {

// Reads the help file from the build-configured path. It returns an empty array when the file
// cannot be opened; ShowsTheHelpFileExactly turns that into a failed assertion.
QByteArray HelpFileBytes() {
    QFile file(QStringLiteral(LUMIVAR_HELP_TEXT_FILE));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Names are pushed in the order Read() returns them, so comparing these vectors checks order as
// well as content.
std::vector<QString> Names(const fw::PropertyList& list) {
    std::vector<QString> names;
    for (const fw::PropertyEntry& e : list.Read()) names.push_back(e.name);
    return names;
}

// Splits on single spaces and skips empty parts, so the trailing space of `head` adds no empty
// name. For example, "RunMode Period" becomes {"RunMode", "Period"}.
std::vector<QString> Split(const char* words) {
    std::vector<QString> out;
    for (const QString& w : QString::fromLatin1(words).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        out.push_back(w);
    }
    return out;
}

// Returns the first entry with that name. A missing name throws std::out_of_range carrying the
// name, so the test stops with an error instead of reading the wrong entry.
const fw::PropertyEntry& Entry(const std::vector<fw::PropertyEntry>& entries, const char* name) {
    for (const fw::PropertyEntry& e : entries) {
        if (e.name == QLatin1String(name)) return e;
    }
    throw std::out_of_range(name);
}

}  // namespace

class HelpWindowTest : public ShellTest {
protected:
    // Reaches the help window the way a user does: start-up, a click on the splash, then the Info
    // button. The wait for exposure lets later geometry checks see the shown window; its result is
    // not checked.
    helpWnd& OpenHelp() {
        ControlWnd& main = StartToMainWindow();
        fwtest::Click(*main.Info());
        helpWnd* help = Existing<helpWnd>();
        if (help == nullptr) throw std::logic_error("no help window");
        (void)QTest::qWaitForWindowExposed(help->Widget());
        return *help;
    }
};

TEST_F(HelpWindowTest, OpensAtItsStoredSizeWithTitleAndButtons) {
    helpWnd& help = OpenHelp();
    // The stored 600 x 800 is the content area's size, which excludes the menu bar.
    EXPECT_EQ(help.ContentWidget()->size(), QSize(600, 800));
    EXPECT_EQ(help.Widget()->windowTitle(), QStringLiteral("Lumivar Info"));
    const Qt::WindowFlags flags = help.Widget()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(help.Resizeable());
}

// Centred on the main window, but never with its title or menu bar off the
// screen (it is taller than the main window).
TEST_F(HelpWindowTest, OpensCentredOnTheMainWindowAndOnTheScreen) {
    helpWnd& help = OpenHelp();
    const QRect frame = help.Widget()->frameGeometry();
    const QRect mainFrame = Existing<ControlWnd>()->Widget()->frameGeometry();
    // Only the horizontal centres are compared, with up to 2 pixels of difference allowed.
    EXPECT_LE(std::abs(frame.center().x() - mainFrame.center().x()), 2) << "not centred on the main window";
    const QRect screen = help.Widget()->screen()->availableGeometry();
    EXPECT_GE(frame.top(), screen.top());
    EXPECT_GE(frame.left(), screen.left());
    // The bottom edge is checked only when the frame fits the available height. A taller window is
    // only required to keep its top and left on the screen.
    if (frame.height() <= screen.height()) {
        EXPECT_LE(frame.bottom(), screen.bottom());
    }
}

// Resized as the user would: the window keeps to 64 x 64 .. 800 x 900 and the
// text area keeps its place against all four edges (one pixel past the left
// and top, one short of the right and bottom).
TEST_F(HelpWindowTest, ResizesWithinLimitsAndTheTextAreaFollowsTheEdges) {
    helpWnd& help = OpenHelp();
    QWidget* top = help.Widget();
    // The menu bar's height is added to every asked height in the loop, so each asked size applies
    // to the content area that the expected sizes describe.
    const int menuHeight = top->height() - help.ContentWidget()->height();
    struct Case {
        QSize asked, expected;
    };
    // The cases cover sizes inside the limits (kept), larger ones clamped to 800 x 900, smaller
    // ones clamped to 64 x 64, the exact limits, and a mixed case. In the mixed case only the
    // height is clamped: 300 x 1200 becomes 300 x 900.
    const Case cases[] = {
        {{700, 850}, {700, 850}}, {{2000, 2000}, {800, 900}}, {{10, 10}, {64, 64}},
        {{64, 64}, {64, 64}},     {{800, 900}, {800, 900}},   {{300, 1200}, {300, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fwtest::Str(QStringLiteral("%1 x %2").arg(c.asked.width()).arg(c.asked.height())));
        top->resize(c.asked.width(), c.asked.height() + menuHeight);
        // Lets the resize and layout events run before the geometries are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(help.ContentWidget()->size(), c.expected);
        const QRect area = help.EditField1()->Widget()->geometry();
        // For 700 x 850 the area is expected at QRect(-1, -1, 700, 850), which spans x from -1 to
        // 698 and y from -1 to 848.
        EXPECT_EQ(area, QRect(-1, -1, c.expected.width(), c.expected.height()));
    }
}

TEST_F(HelpWindowTest, LongParagraphsWrapAtTheAreasWidth) {
    helpWnd& help = OpenHelp();
    QPlainTextEdit* editor = help.EditField1()->Editor();
    EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(editor->horizontalScrollBar()->isVisible());
    // The text stays editable; EditsStayInTheOpenWindowOnly depends on this.
    EXPECT_FALSE(editor->isReadOnly());

    help.Widget()->resize(300, help.Widget()->height());
    QCoreApplication::processEvents();
    // A horizontal scroll bar maximum of 0 means no line is wider than the 300-pixel-wide window's
    // viewport.
    EXPECT_EQ(editor->horizontalScrollBar()->maximum(), 0) << "text runs past the right edge";
}

TEST_F(HelpWindowTest, ShowsTheHelpFileExactly) {
    const QByteArray file = HelpFileBytes();
    ASSERT_FALSE(file.isEmpty());
    // The text built into the program must equal the file on disk byte for byte, so the two cannot
    // drift apart.
    EXPECT_EQ(QByteArray(HelpTextUtf8().data(), static_cast<qsizetype>(HelpTextUtf8().size())), file);

    helpWnd& help = OpenHelp();
    const QString shown = help.EditField1()->Text();  // CR LF line ends
    // Compared with the whole decoded file, so the window changes neither the line ends nor any
    // other character.
    EXPECT_EQ(shown, QString::fromUtf8(file));
    // These non-ASCII code points must be present in the shown text, which fails if the text was
    // not decoded as UTF-8.
    for (char16_t c : {u'\u03c9', u'\u2019', u'\u2265'}) {
        EXPECT_TRUE(shown.contains(QChar(c))) << "missing U+" << std::hex << int(c);
    }
    EXPECT_FALSE(shown.contains(QChar(QChar::ReplacementCharacter)));
    // Neither a replacement character from bad decoding nor a leading byte-order mark may reach
    // the window.
    EXPECT_FALSE(shown.startsWith(QChar(0xfeff)));
}

TEST_F(HelpWindowTest, EditsStayInTheOpenWindowOnly) {
    helpWnd& help = OpenHelp();
    const QString stored = help.EditField1()->Text();
    // The cursor goes to the start first so that the typed text is at the beginning, which is what
    // startsWith checks.
    help.EditField1()->Editor()->moveCursor(QTextCursor::Start);
    fwtest::TypeText(*help.EditField1(), QStringLiteral("note: "));
    EXPECT_TRUE(help.EditField1()->Text().startsWith(QStringLiteral("note: ")));

    // Found again: the same window with the user's text.
    fwtest::ChooseMenuItem(*Existing<ControlWnd>(), QStringLiteral("InfoItem"));
    // The menu item finds the existing window instead of building another one.
    EXPECT_EQ(Existing<helpWnd>(), &help);
    EXPECT_TRUE(help.EditField1()->Text().startsWith(QStringLiteral("note: ")));

    // Built anew: the stored text.
    Clean();
    // After Clean destroys the windows, Instance() builds a new help window from the stored list,
    // so the typed note is gone.
    EarlyStartup();
    EXPECT_EQ(helpWnd::Instance().EditField1()->Text(), stored);
}

TEST_F(HelpWindowTest, ClosingItLeavesTheProgramRunning) {
    helpWnd& help = OpenHelp();
    help.Widget()->close();
    QCoreApplication::processEvents();
    // Closing the widget only hides the help window. No quit is requested and the main window
    // stays shown.
    EXPECT_FALSE(help.IsShown());
    EXPECT_FALSE(fw::testseam::QuitRequested());
    EXPECT_TRUE(IsShown<ControlWnd>());
    EXPECT_FALSE(help.IsEventImplemented(QStringLiteral("Close")));
}

// Every list of one kind holds the same names in the same order.
TEST(StoredListsTest, ListsHoldTheirKindsNamesInOrder) {
    // Both helpWnd and AboutWnd use this list of window property names.
    const char* window =
        "Width Height MinimumWidth MinimumHeight MaximumWidth MaximumHeight Type Title HasCloseButton "
        "HasMaximizeButton HasMinimizeButton HasFullScreenButton Resizeable Composite MacProcId "
        "FullScreen DefaultLocation Visible HasBackgroundColor BackgroundColor MenuBarVisible LiveResize";
    // The control names that both the text area and the label lists begin with. The trailing space
    // keeps the last word apart from the appended names.
    const char* head =
        "Name Index Left Top Width Height LockLeft LockTop LockRight LockBottom TabIndex TabPanelIndex "
        "TabStop AllowAutoDeactivate ";
    const QString textArea =
        QString::fromLatin1(head) +
        QStringLiteral(
            "BackgroundColor HasBorder Enabled Format Tooltip HideSelection LineHeight LineSpacing MultiLine "
            "HasHorizontalScrollbar HasVerticalScrollbar AllowStyledText TextColor Transparent AllowFocusRing "
            "Visible Bold Italic FontName FontSize FontUnit Underline Value AllowTabs TextAlignment "
            "AllowSpellChecking MaximumCharactersAllowed ValidationMask ReadOnly DataSource DataField "
            "InitialParent");
    const QString label =
        QString::fromLatin1(head) +
        QStringLiteral(
            "Enabled Tooltip MultiLine Selectable TextAlignment TextColor Transparent Value Visible Bold Italic "
            "FontName Underline FontSize FontUnit DataSource DataField InitialParent");
    // These named Latin-1 arrays outlive the table below. The Case entries hold raw constData()
    // pointers, which would dangle if they pointed into temporaries.
    const QByteArray textAreaNames = textArea.toLatin1();
    const QByteArray labelNames = label.toLatin1();
    struct Case {
        const char* list;
        const fw::PropertyList& stored;
        const char* names;
        std::size_t count;
    };
    // The counts are checked apart from the name lists, so a change in list length shows as its
    // own failure. For example, 14 shared names plus 32 text-area names gives 46, and 14 plus 18
    // label names gives 32.
    const Case cases[] = {
        {"helpWnd", helpWnd::StoredList(QStringLiteral("helpWnd")), window, 22},
        {"EditField1", helpWnd::StoredList(QStringLiteral("EditField1")), textAreaNames.constData(), 46},
        {"AboutWnd", AboutWnd::StoredList(QStringLiteral("AboutWnd")), window, 22},
        {"StaticText2", AboutWnd::StoredList(QStringLiteral("StaticText2")), labelNames.constData(), 32},
        {"Timer1", AboutWnd::StoredList(QStringLiteral("Timer1")), "RunMode Period", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const std::vector<QString> names = Names(c.stored);
        EXPECT_EQ(names.size(), c.count);
        EXPECT_EQ(names, Split(c.names));
    }
    // Asking for a name that has no stored list raises NilObjectException.
    EXPECT_THROW((void)helpWnd::StoredList(QStringLiteral("VarFld")), fw::NilObjectException);
}

TEST(StoredListsTest, ValuesThatTheWindowsDependOn) {
    const auto help = helpWnd::StoredList(QStringLiteral("EditField1")).Read();
    // The stored -1 for Left and Top is the offset the resize test expects the text area to keep.
    EXPECT_EQ(Entry(help, "Left").AsInteger(), -1);
    EXPECT_EQ(Entry(help, "Top").AsInteger(), -1);
    EXPECT_EQ(Entry(help, "Value").AsText(), QString::fromUtf8(HelpFileBytes()));
    EXPECT_FALSE(Entry(help, "HasHorizontalScrollbar").AsBoolean());
    EXPECT_FALSE(Entry(help, "ReadOnly").AsBoolean());

    // Checks the stored byte form of the list as well as the values that Read() returns.
    const QByteArray helpBytes = helpWnd::StoredList(QStringLiteral("EditField1")).Bytes();
    EXPECT_TRUE(helpBytes.contains("Left \xff\xff\xff\xff\xff\xff\xff\xff"));

    const QByteArray windowBytes = helpWnd::StoredList(QStringLiteral("helpWnd")).Bytes();
    EXPECT_TRUE(windowBytes.contains("MacProcID "));

    const auto label = AboutWnd::StoredList(QStringLiteral("StaticText2")).Read();
    EXPECT_EQ(Entry(label, "TextColor").AsColor(), (fw::Color{0x00, 0x7d, 0x80, 0x00}));
    // Compared with the framework constant, not with a literal number.
    EXPECT_EQ(Entry(label, "Index").AsInteger(), fw::kNoControlIndex);
    const auto timer = AboutWnd::StoredList(QStringLiteral("Timer1")).Read();
    // The timer's entries are read by position, in the order RunMode then Period given in the
    // names test. The 4000 matches the period that SplashShowsPictureNoticeAndTimer expects.
    EXPECT_EQ(timer[0].AsInteger(), 1);
    EXPECT_EQ(timer[1].AsInteger(), 4000);
}
