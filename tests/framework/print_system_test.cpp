// Print jobs: the dialog's choices, text kept inside the printable area of
// any paper, and jobs that the print system refuses or loses.

#include "framework.h"
#include "pdftext.h"
#include "printservice.h"
#include "scripteddialogs.h"
#include "testseam.h"
#include "ui.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

namespace {

using fwtest::Str;

// The program's print loop, on text laid out in the results' font.
void PrintText(fw::Graphics& g, const QString& text) {
    // Lays text out in 10-point courier on blocks 612 points wide and 720 high, each drawn at the
    // page's origin. NextPage is called only while text remains, so the last block leaves no empty
    // page behind.
    QFont font(QStringLiteral("courier"));
    font.setPointSizeF(10);
    fw::StyledTextPrinter stp(g, text, font, 612);
    while (!stp.Eof()) {
        stp.DrawBlock(0, 0, 720);
        if (!stp.Eof()) g.NextPage();
    }
}

// Settings for a job written to a PDF file: no printer name is set, and outputFile is where the
// job goes.
fw::PrintSettings PdfSettings(const QString& path, const QPageLayout& layout) {
    fw::PrintSettings s;
    s.title = QStringLiteral("Test results");
    s.outputFile = path;
    s.pageLayout = layout;
    return s;
}

TEST(PrintSettings, CarryEveryChoiceLeftOnThePrinter) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Main results"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setCopyCount(3);
    printer.setCollateCopies(true);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 4);

    // Every choice set on the QPrinter is expected back in the settings. printerName stays empty
    // because the output is a PDF file.
    const fw::PrintSettings s = fw::PrintSettingsOf(printer);
    EXPECT_EQ(s.title, QStringLiteral("Main results"));
    EXPECT_EQ(s.outputFile, dir.filePath(QStringLiteral("out.pdf")));
    EXPECT_TRUE(s.printerName.isEmpty());
    EXPECT_EQ(s.pageLayout.pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(s.pageLayout.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(s.resolution, printer.resolution());
    EXPECT_EQ(s.copies, 3);
    EXPECT_TRUE(s.collate);
    EXPECT_EQ(s.pageRanges.toString(), QStringLiteral("2-4"));

    // "All pages" leaves no range behind.
    printer.setPrintRange(QPrinter::AllPages);
    // Switching to all pages must clear the range, even though a 2 to 4 range was set before.
    EXPECT_TRUE(fw::PrintSettingsOf(printer).pageRanges.isEmpty());
}

TEST(PrintJob, WithoutFileOrPrinterDoesNotStart) {
    fw::PrintSettings s;
    s.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    // Default settings name neither an output file nor a printer, so building the Graphics throws
    // before any page is drawn.
    EXPECT_THROW(fw::Graphics{s}, fw::IOException);
}

// Text of every kind that reaches the right edge: a long run without a space,
// long lines of words, a tab, and enough lines for several pages.
QString EdgeText() {
    // Line one is 400 digits with no space to break at, line two is 520 characters of words, and
    // line three has tabs before 150 x's. Item line i adds i % 20 copies of "   .123", so widths
    // rise and fall; the 183 lines in all fill several pages.
    QStringList lines;
    lines << QStringLiteral("0123456789").repeated(40);
    lines << QStringLiteral("wide words reach the edge ").repeated(20);
    lines << QStringLiteral("tab\tafter\ttabs\t") + QStringLiteral("x").repeated(150);
    for (int i = 1; i <= 180; ++i) {
        lines << QStringLiteral("Item%1    G%2   .%3   .%4").arg(i).arg(i % 7).arg(400 + i).arg(200 + i) +
                     QStringLiteral("   .123").repeated(i % 20);
    }
    return lines.join(QStringLiteral("\r\n"));
}

TEST(PrintJob, EveryCharacterLandsInsideThePrintableAreaOfAnyPaper) {
    struct Case {
        const char* what;
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
        double margin;  // points, on every side
    };
    // 10 points are the margins of Qt's printer dialog. A page shorter than
    // the 720 points of a block, and one narrower than the 612 of the text,
    // must cut both down to what fits.
    const Case cases[] = {
        {"A4 with the dialog's margins", QPageSize::A4, QPageLayout::Portrait, 10},
        {"Letter with the dialog's margins", QPageSize::Letter, QPageLayout::Portrait, 10},
        {"Letter on its side", QPageSize::Letter, QPageLayout::Landscape, 10},
        {"A4 on its side", QPageSize::A4, QPageLayout::Landscape, 10},
        {"A4 with inch margins", QPageSize::A4, QPageLayout::Portrait, 72},
    };
    // Worked through the cases: Letter portrait leaves 612 - 20 = 592 points of width, under the
    // text's 612. Either paper on its side leaves at most 595 - 20 = 575 of height, under a
    // block's 720. Inch margins on A4 leave 451 by 698, under both.
    const QString text = EdgeText();
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes its own PDF, named after its description, into one temporary folder.
        const QString pdf = dir.filePath(QString::fromLatin1(c.what) + QStringLiteral(".pdf"));
        const QPageLayout layout(QPageSize(c.paper), c.orientation, QMarginsF(c.margin, c.margin, c.margin, c.margin),
                                 QPageLayout::Point);
        {
            // The block ends the job's life before the PDF is read back.
            fw::Graphics g(PdfSettings(pdf, layout));
            PrintText(g, text);
            g.Finish();
        }
        const std::optional<QStringList> pages = fwtest::PdfLayoutPages(pdf);
        const std::optional<std::vector<fwtest::PdfPage>> words = fwtest::PdfWords(pdf);
        // Reading the pages back needs the pdftotext tool; without it the rest of the test is
        // skipped.
        if (!pages || !words) GTEST_SKIP() << "pdftotext is not available to read the pages back";

        // Both sides pass through fwtest::WithoutSpace, so the characters must all come back in
        // order, whatever line and page breaks the layout chose.
        EXPECT_EQ(fwtest::WithoutSpace(pages->join(QString())), fwtest::WithoutSpace(text)) << "characters lost";
        const QRectF paper = layout.fullRectPoints();
        // The printable rectangle is the paper less the margins on each side.
        const QRectF printable = layout.paintRect(QPageLayout::Point);
        ASSERT_FALSE(words->empty());
        for (std::size_t p = 0; p < words->size(); ++p) {
            const fwtest::PdfPage& page = (*words)[p];
            // Every page of the PDF has the paper's width within a point, so the orientation
            // reaches the output.
            EXPECT_NEAR(page.size.width(), paper.width(), 1) << "page " << p + 1;
            for (const fwtest::PdfWord& w : page.words) {
                // Glyph boxes reach a little above and below their line.
                EXPECT_GE(w.box.left(), printable.left() - 0.5) << "page " << p + 1 << ": " << Str(w.text);
                EXPECT_LE(w.box.right(), printable.right() + 0.5) << "page " << p + 1 << ": " << Str(w.text);
                EXPECT_GE(w.box.top(), printable.top() - 2) << "page " << p + 1 << ": " << Str(w.text);
                EXPECT_LE(w.box.bottom(), printable.bottom() + 2) << "page " << p + 1 << ": " << Str(w.text);
            }
        }
    }
}

TEST(PrintJob, PdfCarriesTheJobTitle) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("titled.pdf"));
    fwtest::ScriptedDialogs dialogs;
    // The scripted dialogs answer the printer dialog by printing to this PDF on Letter paper.
    dialogs.PrintToPdf(pdf, QPageSize::Letter);
    {
        // The title passed to the dialog must appear in three places: the settings, the dialog
        // request and the PDF's Title field.
        auto g = fw::OpenPrinterDialog(QStringLiteral("Lumivar results"));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->Settings().title, QStringLiteral("Lumivar results"));
        PrintText(*g, QStringLiteral("one line"));
    }
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].jobTitle, QStringLiteral("Lumivar results"));
    const std::optional<QString> title = fwtest::PdfInfoField(pdf, QStringLiteral("Title"));
    // Reading the field needs pdfinfo; without it, only the checks above are made.
    if (!title) GTEST_SKIP() << "pdfinfo is not available";
    EXPECT_EQ(*title, QStringLiteral("Lumivar results"));
}

TEST(PrintJob, ReleasedOnTheWayOutOfAFailureWritesNothing) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("kept.pdf"));
    const QByteArray earlier = "an earlier printout";
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(earlier), earlier.size());
    }
    // Counted beforehand, so the check below shows whether the Graphics, released while an
    // IOException unwinds, reported a second failure of its own.
    const int unhandledBefore = fw::testseam::UnhandledExceptionCount();
    try {
        // The job is never finished: the throw destroys it mid-job. The PDF holding the earlier
        // printout must keep it, and no other file may be left in the folder.
        fw::Graphics g(PdfSettings(pdf, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF())));
        PrintText(g, QStringLiteral("half a job"));
        throw fw::IOException(QStringLiteral("drawing failed"));
    } catch (const fw::IOException&) {}
    EXPECT_EQ(fw::testseam::UnhandledExceptionCount(), unhandledBefore) << "only the first failure is reported";
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), earlier);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.pdf")});
}

// ------------------------------------------------------- the print system

#if defined(LUMIVAR_HAVE_CUPS)

class PrintSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString reason;
        // Start gives null and fills reason when no private print service can run, and the test is
        // then skipped.
        service = fwtest::PrivatePrintService::Start(&reason);
        if (service == nullptr) GTEST_SKIP() << "no print service of the tests' own can run here: " << Str(reason);
    }

    // A queue name no other test of this process uses.
    static QString QueueName(const char* what) {
        // The process id after the given word keeps the name apart from queues that other test
        // processes create.
        return QStringLiteral("lumivar-%1-%2").arg(QString::fromLatin1(what)).arg(::getpid());
    }

    // Settings for a job sent to the named queue on A4 with 10-point margins; no output file is
    // set.
    fw::PrintSettings PrinterSettings(const QString& printer) const {
        fw::PrintSettings s;
        s.title = QStringLiteral("Lumivar results");
        s.printerName = printer;
        s.pageLayout =
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Point);
        return s;
    }

    // The message of the IOException that `f` raises; empty when none.
    template <class F>
    static QString IOMessage(F&& f) {
        try {
            f();
        } catch (const fw::IOException& e) {
            return e.Message();
        }
        return QString();
    }

    fwtest::PrivatePrintService* service = nullptr;
};

TEST_F(PrintSystemTest, PrinterThatDoesNotExistIsReportedBeforeAnyPage) {
    const QString name = QueueName("missing");
    // The Graphics is built and dropped inside the lambda, so the message must come from
    // construction, before any page is drawn.
    const QString message = IOMessage([&] { fw::Graphics g(PrinterSettings(name)); });
    EXPECT_TRUE(message.contains(QLatin1Char('"') + name + QLatin1Char('"'))) << Str(message);
    EXPECT_TRUE(message.contains(QStringLiteral("does not exist"))) << Str(message);
}

TEST_F(PrintSystemTest, QueueThatRejectsJobsIsReported) {
    const QString name = QueueName("rejecting");
    QString error;
    // Added with false, unlike the queue of the test that takes jobs, which passes true.
    ASSERT_TRUE(service->AddQueue(name, false, &error)) << Str(error);
    // Drawing still succeeds here; the refusal is expected only from Finish, with the queue's name
    // quoted.
    fw::Graphics g(PrinterSettings(name));
    PrintText(g, QStringLiteral("a page"));
    const QString message = IOMessage([&] { g.Finish(); });
    EXPECT_TRUE(message.contains(QLatin1Char('"') + name + QLatin1Char('"'))) << Str(message);
    EXPECT_TRUE(message.contains(QStringLiteral("not accepting jobs"))) << Str(message);
}

TEST_F(PrintSystemTest, QueueRemovedWhileTheJobIsDrawnIsReported) {
    const QString name = QueueName("removed");
    QString error;
    ASSERT_TRUE(service->AddQueue(name, true, &error)) << Str(error);
    fw::Graphics g(PrinterSettings(name));
    PrintText(g, QStringLiteral("a page"));
    // The queue is removed after the page is drawn but before Finish, so Finish is where the loss
    // must be reported.
    ASSERT_TRUE(service->RemoveQueue(name, &error)) << Str(error);
    const QString message = IOMessage([&] { g.Finish(); });
    EXPECT_TRUE(message.contains(QLatin1Char('"') + name + QLatin1Char('"'))) << Str(message);
}

// How an attribute of one value is stored in the job's control file: its
// name and value, each after its length in two bytes.
QByteArray Int32(int value) {
    // Writes the value big-endian in four bytes, lowest byte last: 77 gives 00 00 00 4D, and 2
    // gives 00 00 00 02.
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i, value >>= 8) bytes[i] = static_cast<char>(value & 0xff);
    return bytes;
}
QByteArray IppAttribute(const char* name, const QByteArray& value) {
    const QByteArray n(name);
    const auto length = [](qsizetype size) {
        // Two-byte big-endian length: "copies" has 6 characters, so its name follows 00 06, and
        // Int32(2) follows 00 04.
        return QByteArray(1, static_cast<char>(size >> 8)) + QByteArray(1, static_cast<char>(size & 0xff));
    };
    return length(n.size()) + n + length(value.size()) + value;
}

TEST_F(PrintSystemTest, JobReachesTheQueueWithItsTitleAndTheDialogsChoices) {
    const QString name = QueueName("taking");
    QString error;
    ASSERT_TRUE(service->AddQueue(name, true, &error)) << Str(error);
    const QDir spool(service->SpoolFolder());
    // Control files are "c" and the job's number; the service writes each as
    // "c<number>.N" first and renames it when complete.
    const auto controlFiles = [&] {
        // The anchored pattern leaves out the unfinished "c<number>.N" files and the "d" document
        // files.
        return spool.entryList(QDir::Files).filter(QRegularExpression(QStringLiteral("^c[0-9]+$")));
    };
    // Files already in the spool belong to earlier jobs; only a new one counts.
    const QStringList before = controlFiles();

    fw::PrintSettings s = PrinterSettings(name);
    s.copies = 2;
    s.collate = true;
    s.duplex = fw::PrintSettings::Duplex::LongSide;
    // Pages 2 to 3 go in as one range, which is expected below as two Int32 values.
    s.pageRanges.addRange(2, 3);
    // systemOptions holds a name followed by its value; job-priority 77 must reach the control
    // file as an integer.
    s.systemOptions = QStringList{QStringLiteral("job-priority"), QStringLiteral("77")};
    int pages = 0;
    {
        fw::Graphics g(s);
        PrintText(g, QStringLiteral("line\r\n").repeated(200));
        pages = g.PageCount();
        EXPECT_NO_THROW(g.Finish());
    }

    // The job's control file holds its attributes, the document file the PDF.
    QStringList added;
    // Polls every 50 ms, up to 100 times or about 5 seconds, since the control file may appear
    // only after Finish returns.
    for (int i = 0; i < 100 && added.isEmpty(); ++i) {
        for (const QString& f : controlFiles()) {
            if (!before.contains(f)) added << f;
        }
        if (added.isEmpty()) QThread::msleep(50);
    }
    ASSERT_EQ(added.size(), 1) << "one new job";
    QFile control(spool.filePath(added[0]));
    ASSERT_TRUE(control.open(QIODevice::ReadOnly));
    const QByteArray attributes = control.readAll();
    const std::pair<const char*, QByteArray> expected[] = {
        {"job-name", "Lumivar results"},
        {"media", "A4"},
        {"copies", Int32(2)},
        {"Collate", QByteArray(1, '\x01')},
        {"sides", "two-sided-long-edge"},
        {"page-ranges", Int32(2) + Int32(3)},
        {"job-priority", Int32(77)},
    };
    // Each attribute is looked for as its exact encoded bytes; for example, Collate true is the
    // single byte 01.
    for (const auto& [name, value] : expected) {
        EXPECT_TRUE(attributes.contains(IppAttribute(name, value))) << name;
    }
    // The document file shares the job number: control file "c5" pairs with "d5-001".
    const QString document = spool.filePath(QStringLiteral("d") + added[0].mid(1) + QStringLiteral("-001"));
    EXPECT_GT(pages, 2);
    // More than two pages makes a locally applied range of 2-3 visible, so the PDF must still hold
    // every page.
    EXPECT_EQ(fwtest::PdfPageCount(document), pages) << "every page goes to the queue; the range is the queue's";
}

#endif

}  // namespace
