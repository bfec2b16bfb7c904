// The text area's line ends and append, and printing its text page by page.

#include "framework.h"
#include "scripteddialogs.h"
#include "ui.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives a tested TextArea a real window to be shown, laid out, typed into and scrolled.
// CreateControls0 registers the control as "Area" and Area() looks it up by that name, so the two
// names must stay equal.
class AreaWnd : public fw::Window {
public:
    void Layout() override {
        SetWidth(400);
        SetHeight(300);
    }
    void CreateControls0() override {
        AddControl("Area", std::make_unique<fw::TextArea>());
        Area()->SetWidth(380);
        Area()->SetHeight(280);
        Area()->SetFontName("courier");
        Area()->SetFontSize(10);
        Area()->SetAllowTabs(true);
    }
    fw::Ref<fw::TextArea> Area() const { return ControlAs<fw::TextArea>("Area"); }
};

// Text() ends every line with CR LF whatever SetText received: a lone LF or a lone CR each become
// CR LF, and CR LF stays one break. Non-ASCII text and tabs pass unchanged. One area serves every
// case, so each SetText must replace the earlier text entirely.
TEST(TextAreaText, LineEndsAreCrLfOnBothSides) {
    struct Case {
        const char* set;
        const char* get;
    };
    const Case cases[] = {
        {"", ""},
        {"a\r\nb", "a\r\nb"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"a\nb", "a\r\nb"},        // LF alone reads back as CR LF
        {"a\rb\r", "a\r\nb\r\n"},  // so does CR alone
        {"\xcf\x89h \xe2\x89\xa5 .70\ttab", "\xcf\x89h \xe2\x89\xa5 .70\ttab"},
    };
    fw::TextArea area;
    for (const Case& c : cases) {
        area.SetText(QString::fromUtf8(c.set));
        EXPECT_EQ(area.Text(), QString::fromUtf8(c.get)) << c.set;
    }
}

// Return makes a new paragraph and Shift+Return a break inside one, yet both read back as CR LF.
// The window is shown and activated so the key events reach the editor.
TEST(TextAreaText, TypedLinesReadBackWithCrLf) {
    AreaWnd w;
    w.Constructor();
    fwtest::ShowAndActivate(w);
    fw::TextArea& area = *w.Area();
    area.SetFocus();
    fwtest::TypeText(area, "x");
    fwtest::PressKey(area, Qt::Key_Return);
    fwtest::TypeText(area, "y");
    fwtest::PressKey(area, Qt::Key_Return, Qt::ShiftModifier);  // a line break inside the paragraph
    fwtest::TypeText(area, "z");
    EXPECT_EQ(area.Text(), "x\r\ny\r\nz");
}

// AppendText writes at the end even with the cursor at the start. A CR that ends one piece and an
// LF that starts the next join into a single line end, not two.
TEST(TextAreaText, AppendAddsAtTheEndAndKeepsWhatIsThere) {
    fw::TextArea area;
    area.SetText("first\r\n");
    area.Editor()->moveCursor(QTextCursor::Start);
    area.AppendText("second line\r\n");
    area.AppendText("third\r");  // a CR LF split between two pieces
    area.AppendText("\nfourth");
    EXPECT_EQ(area.Text(), "first\r\nsecond line\r\nthird\r\nfourth");
    // The user's cursor stays where it was.
    EXPECT_EQ(area.Editor()->textCursor().position(), 0);
}

// Wrapping follows the bar: without a horizontal bar, lines wrap at the widget width and the bar
// is kept off; with one, they never wrap.
TEST(TextAreaText, WrapsAtTheWidthOnlyWithoutAHorizontalScrollBar) {
    fw::TextArea area;
    area.SetHasHorizontalScrollbar(false);
    EXPECT_EQ(area.Editor()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(area.Editor()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    area.SetHasHorizontalScrollbar(true);
    EXPECT_EQ(area.Editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
}

// --- scrolling ------------------------------------------------------------

// The line at the top of the area's view, and the one at its bottom, as the
// widget maps its viewport to the text.
int ViewLine(fw::TextArea& area, bool bottom) {
    QPlainTextEdit* editor = area.Editor();
    // Stepping in by the document margin plus two pixels keeps the probe point off the margin, so
    // cursorForPosition lands on text. Each CR LF line is one block, so the block number is the
    // line index.
    const int inset = static_cast<int>(editor->document()->documentMargin()) + 2;
    const int y = bottom ? editor->viewport()->height() - inset : inset;
    return editor->cursorForPosition(QPoint(inset, y)).blockNumber();
}

// ScrollPosition is a line index. A line in range is put at the top; past the point where the view
// can still move, the last line sits at the bottom; a negative value gives 0. Both wrap modes are
// tried because wrapped lines take several rows on screen.
TEST(TextAreaScroll, ScrollPositionPutsTheLineAtTheTopOrAsHighAsTheEndAllows) {
    // 100 lines, every third long enough to wrap, and an empty last line.
    QString text;
    for (int i = 0; i < 100; ++i) {
        text += QString("line %1 ").arg(i) + (i % 3 == 0 ? QString(150, 'w') : QString()) + "\r\n";
    }
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "lines wrap" : "lines do not wrap");
        AreaWnd w;
        w.Constructor();
        fwtest::ShowAndActivate(w);
        fw::TextArea& area = *w.Area();
        area.SetHasHorizontalScrollbar(!wrap);
        area.SetText(text);
        // Lets layout and scrolling settle before the view is measured.
        QCoreApplication::processEvents();
        // 100 lines, each ending in CR LF, plus the empty line after the last: 101.
        EXPECT_EQ(area.LineCount(), 101);
        EXPECT_EQ(area.ScrollPosition(), 0);

        const struct {
            std::int64_t set;
            int top;  // -1: as high as the end allows, the last line at the bottom
        } cases[] = {{40, 40}, {7, 7}, {100, -1}, {1000000, -1}, {-3, 0}, {0, 0}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.set);
            area.SetScrollPosition(c.set);
            QCoreApplication::processEvents();
            if (c.top >= 0) {
                EXPECT_EQ(ViewLine(area, false), c.top);
                EXPECT_EQ(area.ScrollPosition(), c.top);
            } else {
                EXPECT_EQ(ViewLine(area, true), 100);
                EXPECT_GT(ViewLine(area, false), 60);
                EXPECT_EQ(area.ScrollPosition(), ViewLine(area, false));
            }
        }
    }
}

// ScrollPositionX is the horizontal bar's value, kept within 0 to the bar's maximum. 2^40 checks
// that a value beyond int's range is clamped too.
TEST(TextAreaScroll, ScrollPositionXStaysWithinTheLines) {
    AreaWnd w;
    w.Constructor();
    fwtest::ShowAndActivate(w);
    fw::TextArea& area = *w.Area();
    area.SetHasHorizontalScrollbar(true);
    area.SetText(QString(300, 'x') + "\r\nshort\r\n");
    QCoreApplication::processEvents();
    const int most = area.Editor()->horizontalScrollBar()->maximum();
    // The maximum depends on the font; requiring more than 100 keeps 50 inside the range.
    ASSERT_GT(most, 100);
    const struct {
        std::int64_t set;
        std::int64_t expected;
    } cases[] = {{50, 50}, {0, 0}, {-5, 0}, {std::int64_t{1} << 40, most}};
    for (const auto& c : cases) {
        area.SetScrollPositionX(c.set);
        EXPECT_EQ(area.ScrollPositionX(), c.expected) << c.set;
        EXPECT_EQ(area.Editor()->horizontalScrollBar()->value(), c.expected) << c.set;
    }
}

// The empty line after a trailing CR LF counts, and empty text is one line. "a\r\n" plus an
// appended "b\r\nc\r\n" gives a, b, c and an empty line: 4.
TEST(TextAreaScroll, LineCountCountsAnEmptyLastLine) {
    fw::TextArea area;
    const struct {
        const char* text;
        std::int64_t lines;
    } cases[] = {{"", 1}, {"a", 1}, {"a\r\n", 2}, {"a\r\nb", 2}, {"\r\n\r\n", 3}};
    for (const auto& c : cases) {
        area.SetText(c.text);
        EXPECT_EQ(area.LineCount(), c.lines) << c.text;
    }
    area.SetText("a\r\n");
    area.AppendText("b\r\nc\r\n");
    EXPECT_EQ(area.LineCount(), 4);
}

// --- printing ---------------------------------------------------------------

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The same font as the probe in LinesPerBlock, so the probe's count applies to this area.
        ASSERT_TRUE(dir.isValid());
        area.SetFontName("courier");
        area.SetFontSize(10);
    }

    // How many lines one 720-point block holds, in the area's font.
    std::size_t LinesPerBlock() {
        // Draws 400 short lines into one block 720 high and 612 wide on a throwaway PDF. The lines
        // drawn give one block's capacity, using the same sizes Print uses.
        auto g = fw::PdfGraphics(dir.filePath("probe.pdf"));
        fw::TextArea probe;
        probe.SetFontName("courier");
        probe.SetFontSize(10);
        probe.SetText(QString("line\r\n").repeated(400));
        auto stp = probe.styledTextPrinter(*g, 612);
        stp->DrawBlock(0, 0, 720);
        return stp->LinesDrawn();
    }

    static QString Lines(std::size_t n) {
        QStringList lines;
        for (std::size_t i = 0; i < n; ++i) lines << QStringLiteral("Line %1 of the report").arg(i + 1);
        return lines.join("\r\n");
    }

    // The print loop of the program.
    struct Result {
        int drawBlocks;
        int nextPages;
        std::vector<std::size_t> linesPerBlock;
    };
    // Draws a block, records the lines it added, and calls NextPage only while text remains, so no
    // empty page follows the last one. The call counters are then read from the printer and the
    // graphics.
    Result Print(const QString& pdf) {
        Result r{0, 0, {}};
        auto g = fw::PdfGraphics(pdf);
        auto stp = area.styledTextPrinter(*g, 612);
        std::size_t before = 0;
        while (!stp->Eof()) {
            stp->DrawBlock(0, 0, 720);
            r.linesPerBlock.push_back(stp->LinesDrawn() - before);
            before = stp->LinesDrawn();
            if (!stp->Eof()) g->NextPage();
        }
        r.drawBlocks = stp->DrawBlockCalls();
        r.nextPages = g->NextPageCalls();
        return r;
    }

    QTemporaryDir dir;
    fw::TextArea area;
};

// Two and a half blocks of lines, for example 150 lines at 60 per block, print as 60, 60 and 30:
// three blocks, two page breaks and three pages. Requiring more than 10 per block keeps the half
// block non-empty.
TEST_F(PrintTest, ThreePagesOfTextGiveThreePagesAndTwoNextPageCalls) {
    const std::size_t perBlock = LinesPerBlock();
    ASSERT_GT(perBlock, 10u);
    area.SetText(Lines(2 * perBlock + perBlock / 2));
    const QString pdf = dir.filePath("three.pdf");
    const Result r = Print(pdf);
    EXPECT_EQ(r.drawBlocks, 3);
    EXPECT_EQ(r.nextPages, 2);
    EXPECT_EQ(fwtest::PdfPageCount(pdf), 3);
    // Whole lines only: full blocks, then the rest.
    EXPECT_EQ(r.linesPerBlock, (std::vector<std::size_t>{perBlock, perBlock, perBlock / 2}));
}

TEST_F(PrintTest, TextThatFitsPrintsOnePageWithoutNextPage) {
    area.SetText(Lines(5));
    const QString pdf = dir.filePath("one.pdf");
    const Result r = Print(pdf);
    EXPECT_EQ(r.drawBlocks, 1);
    EXPECT_EQ(r.nextPages, 0);
    EXPECT_EQ(fwtest::PdfPageCount(pdf), 1);
}

TEST_F(PrintTest, LongLinesWrapAtTheWidthAndEveryBlockAdvances) {
    // One paragraph that wraps into many lines. A block one point high still draws one line, so
    // the block count equals LineCount; the cap of 1000 ends the loop if a block ever draws
    // nothing.
    area.SetText(QString("word ").repeated(400));
    auto g = fw::PdfGraphics(dir.filePath("wrap.pdf"));
    auto stp = area.styledTextPrinter(*g, 612);
    EXPECT_GT(stp->LineCount(), 1u);  // one paragraph, several lines
    // A block lower than a line still takes one line, so the loop ends.
    std::size_t blocks = 0;
    while (!stp->Eof() && blocks < 1000) {
        stp->DrawBlock(0, 0, 1);
        ++blocks;
    }
    EXPECT_EQ(blocks, stp->LineCount());
}

TEST_F(PrintTest, ScriptedPrinterDialogPrintsToPdfOrCancels) {
    // Scripted answers are used in order: the first dialog is cancelled and gives null, the second
    // prints to the PDF. One NextPage yields two pages, counted once g has gone out of scope.
    fwtest::ScriptedDialogs dialogs;
    dialogs.CancelPrint().PrintToPdf(dir.filePath("scripted.pdf"));
    EXPECT_EQ(fw::OpenPrinterDialog(), nullptr);
    {
        auto g = fw::OpenPrinterDialog();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->Settings().outputFile, dir.filePath("scripted.pdf"));
        EXPECT_TRUE(g->Settings().printerName.isEmpty());
        g->NextPage();
    }
    EXPECT_EQ(fwtest::PdfPageCount(dir.filePath("scripted.pdf")), 2);
    EXPECT_EQ(dialogs.Requests().size(), 2u);
}

TEST_F(PrintTest, PrinterThatCannotStartRaisesIOException) {
    // A folder that does not exist makes the constructor itself throw IOException.
    EXPECT_THROW(fw::PdfGraphics(dir.filePath("no/such/folder/out.pdf")), fw::IOException);
}

}  // namespace
