#include "analysisrun.h"
#include "bifactorindices.h"
#include "date.h"
#include "exceptions.h"
#include "loadingfile.h"
#include "loadingtable.h"
#include "product.h"
#include "recordinghost.h"
#include "reliabilityreport.h"
#include "testfiles.h"
#include "text.h"
#include "textstream.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

using analysis::RunOutcome;
using testsupport::RecordingHost;
using testsupport::TempFolder;

QString DataPath(const char* name) { return QStringLiteral(LUMIVAR_ANALYSIS_TEST_DATA "/") + QLatin1String(name); }

QString Notice() { return QString::fromUtf16(product::kCopyrightNotice); }

const QString kCrLf = QStringLiteral("\r\n");
const QString kFactorsIsOne = QStringLiteral("Number of factors is 1.  Must be 2-99.");
const std::vector<std::string> kRunInProgress = {"save=0", "print=1"};
const std::vector<std::string> kRunComplete = {"save=0", "print=1", "save=1", "print=1", "clear=1"};

QStringList Lines(const QString& text) { return text.split(kCrLf); }

// The report without its first line (the date and time of the run).
QString WithoutDateLine(const QString& report) {
    EXPECT_TRUE(report.startsWith(QStringLiteral("Date: "))) << report.left(40).toStdString();
    return report.mid(report.indexOf(kCrLf) + 2);
}

QString Golden14() { return QString::fromUtf8(testsupport::ReadBytes(DataPath("example14.golden.txt"))); }

class AnalysisRun : public ::testing::Test {
protected:
    // One press of "Load Data" with this count, the dialog answering `path`
    // (nullopt: cancelled). Notes how the run ended in `outcome`.
    RecordingHost Run(const QString& count, const std::optional<QString>& path, QString results = QString()) {
        RecordingHost host(count, path);
        host.results = std::move(results);
        outcome = analysis::RunAnalysis(host);
        return host;
    }

    // A loadings file of these lines, each ended by LF.
    QString Rows(const QStringList& lines, const QString& name = QStringLiteral("rows.txt")) {
        return folder.Write(name, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }

    std::optional<RunOutcome> outcome;
    TempFolder folder;
};

// ---------------------------------------------------------------------------
// The number of variables

TEST_F(AnalysisRun, CountsOutside3To999AreRejectedBeforeAnyDialog) {
    for (const char* count : {"", "2", "1000", "9999", "0", "-0.5", "-3", "abc", "1e400", "9223372036854775808",
                              "-9223372036854775809", "nan", "inf"}) {
        SCOPED_TRACE(count);
        RecordingHost host(QString::fromLatin1(count));
        host.results = QStringLiteral("earlier");
        EXPECT_EQ(analysis::RunAnalysis(host), RunOutcome::CountRejected);
        EXPECT_EQ(host.messages, QStringList{"Number of variables must be 3-999"});
        EXPECT_EQ(host.focusCount, 1);
        EXPECT_EQ(host.fileRequests, 0);
        EXPECT_TRUE(host.buttonCalls.empty());
        EXPECT_EQ(host.results, QStringLiteral("earlier"));
    }
}

TEST_F(AnalysisRun, AcceptedCountsThenACancelledDialogGiveOneGroupFactor) {
    for (const char* count : {"3", "999", "3.9", " 14", "0014", "14abc", "1e2"}) {
        SCOPED_TRACE(count);
        const RecordingHost host = Run(QString::fromLatin1(count), std::nullopt);
        EXPECT_EQ(outcome, RunOutcome::FactorsRejected);
        EXPECT_EQ(host.messages, QStringList{kFactorsIsOne});
        EXPECT_EQ(host.fileRequests, 1);  // the filter is the window's: see the main window's tests
        EXPECT_EQ(host.focusCount, 1);
        EXPECT_EQ(host.buttonCalls, kRunInProgress);  // Clear untouched
        EXPECT_TRUE(host.pieces.isEmpty());
    }
}

TEST_F(AnalysisRun, AChosenFileThatIsGoneIsTreatedLikeACancel) {
    const RecordingHost host = Run(QStringLiteral("14"), folder.Path(QStringLiteral("gone.txt")));
    EXPECT_EQ(host.messages, QStringList{kFactorsIsOne});
    EXPECT_EQ(host.buttonCalls, kRunInProgress);
    EXPECT_TRUE(host.pieces.isEmpty());
}

// ---------------------------------------------------------------------------
// Whole reports

TEST_F(AnalysisRun, FourteenVariableExampleMatchesTheGoldenReport) {
    const fw::Date before;
    const RecordingHost host = Run(QStringLiteral("14"), DataPath("example14.txt"));
    const fw::Date after;
    EXPECT_EQ(outcome, RunOutcome::ReportComplete);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(host.focusCount, 0);
    EXPECT_EQ(host.buttonCalls, kRunComplete);
    EXPECT_EQ(WithoutDateLine(host.results), WithoutDateLine(Golden14()));

    const QString dateLine = Lines(host.results).first();
    const auto expectedLine = [](const fw::Date& d) {
        return QStringLiteral("Date: ") + d.ShortDate() + QStringLiteral("  ") + d.ShortTime();
    };
    EXPECT_TRUE(dateLine == expectedLine(before) || dateLine == expectedLine(after)) << dateLine.toStdString();
}

TEST_F(AnalysisRun, TheReportArrivesInItsPieces) {
    const RecordingHost host = Run(QStringLiteral("14"), DataPath("example14.txt"));
    // 7 + n pieces of header and variable table, 21 of the factor section.
    ASSERT_EQ(host.pieces.size(), 7 + 14 + 21);
    struct Piece {
        int index;
        int length;  // without the line ends counted in `lineEnds`
        int lineEnds;
    };
    const Piece layout[] = {
        {1, 85, 1},  {2, 78, 1},  {3, 88, 1},  {4, 85, 1},
        {5, 90, 1},  {18, 90, 1}, {19, 85, 1}, {20, 0, 3},   // three empty lines
        {21, 72, 1}, {22, 29, 0}, {23, 38, 1}, {24, 72, 1},  // rule, head in two pieces, rule
        {25, 20, 0}, {26, 8, 0},  {27, 40, 1},               // "Total variance" in three pieces
        {28, 60, 2},                                         // ECV row and the empty line
        {29, 60, 1}, {34, 28, 1}, {35, 60, 1},               // Omega .. PUC .. FDI
        {36, 45, 2},                                         // empty line and heading
        {37, 60, 1}, {39, 60, 1}, {40, 72, 1}, {41, 71, 1},  // rows, closing rule, footer
    };
    for (const auto& p : layout) {
        const QString& piece = host.pieces[p.index];
        SCOPED_TRACE(p.index);
        EXPECT_EQ(piece.count(kCrLf), p.lineEnds);
        EXPECT_EQ(piece.size() - 2 * p.lineEnds, p.length) << piece.toStdString();
        if (p.lineEnds > 0) {
            EXPECT_TRUE(piece.endsWith(kCrLf));
        }
    }
    EXPECT_EQ(host.pieces[20], kCrLf + kCrLf + kCrLf);
    EXPECT_EQ(host.pieces[22], QString(20, QLatin1Char(' ')) + QStringLiteral("  g") + QString(6, QLatin1Char(' ')));
    EXPECT_EQ(host.pieces[36], kCrLf + QStringLiteral("Source of Explained Variance in Factor Scores") + kCrLf);
    EXPECT_EQ(host.pieces.last(), QStringLiteral("        ") + Notice() + kCrLf);
    // No line of the report ends in a lone CR or LF.
    EXPECT_EQ(host.results.count(QLatin1Char('\n')), host.results.count(kCrLf));
    EXPECT_EQ(host.results.count(QLatin1Char('\r')), host.results.count(kCrLf));
}

TEST_F(AnalysisRun, ThirtyNineVariableExampleReproducesItsTables) {
    const RecordingHost host = Run(QStringLiteral("39"), DataPath("example39.txt"));
    ASSERT_EQ(host.buttonCalls, kRunComplete);
    const QStringList lines = Lines(host.results);
    // Header (2), rule, 2 heads, rule, 39 rows, rule, 3 empty lines, then the factor section.
    EXPECT_EQ(
        lines[6 + 5],
        QStringLiteral("item6     PS        .98       .960      .02       .000      .961      .039      .999      "));
    EXPECT_EQ(
        lines[6 + 14],
        QStringLiteral("item15    HA        .06       .004      .78       .608      .612      .388      .006      "));
    EXPECT_EQ(
        lines[6],
        QStringLiteral("item1     PS        .38       .144      -.13      .017      .161      .839      .895      "));
    const QStringList expected = {
        QString(72, QLatin1Char('=')),
        QStringLiteral("                      g      PS      HA      SA      SP      Unique"),
        QString(72, QLatin1Char('=')),
        QStringLiteral("Total variance      .526    .024    .060    .037    .014    .339    "),
        QStringLiteral("Common Var. (ECV)   .795    .036    .090    .056    .022    "),
        QString(),
        QStringLiteral("Omega               .983    .962    .899    .968    .933    "),
        QStringLiteral("Omega(h)            .934    .076    .427    .166    .078    "),
        QStringLiteral("Relative Omega      .950    .079    .474    .171    .084    "),
        QStringLiteral("Factor correlation  .967    .276    .653    .407    .279    "),
        QStringLiteral("H                   .991    .515    .807    .704    .385    "),
        QStringLiteral("PUC                 .765    "),
        QStringLiteral("FDI                 .996    .718    .899    .839    .621    "),
        QString(),
        QStringLiteral("Source of Explained Variance in Factor Scores"),
        QStringLiteral("Unique              .017    .038    .101    .032    .067    "),
        QStringLiteral("This Factor         .934    .076    .427    .166    .078    "),
        QStringLiteral("Other Factors       .049    .886    .473    .802    .855    "),
        QString(72, QLatin1Char('=')),
        QStringLiteral("        ") + Notice(),
        QString(),  // after the last line end
    };
    EXPECT_EQ(lines.mid(6 + 39 + 4), expected);
}

TEST_F(AnalysisRun, ASecondRunAppendsBelowTheFirstAndStartsFromZero) {
    const RecordingHost first = Run(QStringLiteral("14"), DataPath("example14.txt"), QStringLiteral("typed"));
    EXPECT_TRUE(first.results.startsWith(QStringLiteral("typedDate: ")));
    const RecordingHost second = Run(QStringLiteral("14"), DataPath("example14.txt"), first.results);
    ASSERT_TRUE(second.results.startsWith(first.results));
    const QString added = second.results.mid(first.results.size());
    EXPECT_EQ(WithoutDateLine(added), WithoutDateLine(Golden14()));
}

TEST_F(AnalysisRun, OnlyTheFirstNLinesAreReadAndExtraFieldsIgnored) {
    const QString path =
        Rows({"Var\tGroup\tGeneral\tSpecific", "a\tX\t.5\t.4\tignored\t9", "b\tY\t.6\t.3", "c\tZ\t.7\t.2", "not read"});
    const RecordingHost host = Run(QStringLiteral("3"), path);
    ASSERT_EQ(host.buttonCalls, kRunComplete);
    const QStringList lines = Lines(host.results);
    EXPECT_TRUE(lines[6].startsWith(
        QStringLiteral("Var       Group     General   .000      Specific  .000      .000      1.000     NaN       ")));
    EXPECT_TRUE(lines[7].startsWith(
        QStringLiteral("a         X         .5        .250      .4        .160      .410      .590      .610")));
    EXPECT_FALSE(host.results.contains(QStringLiteral("not read")));
    EXPECT_FALSE(host.results.contains(QStringLiteral("ignored")));
    // n = 3 gives 10 pieces before the factor section: 8 lines of table and 3 empty lines.
    EXPECT_EQ(host.pieces.size(), 10 + 21);
    EXPECT_EQ(lines[10], QString());
}

TEST_F(AnalysisRun, CellsCountCharactersAndCutLongTexts) {
    const QString smile = QString::fromUtf16(u"\U0001F600");
    const QString path = Rows({
        QStringLiteral("Variable1\tLongGroupNameA\t0.12345678\t0.1234567890123"),
        QStringLiteral("Variable2\tLongGroupNameB\t.5\t.5"),
        smile.repeated(9) + QString::fromUtf16(u"\t\u00C4rger\t.5\t.5"),
    });
    const RecordingHost host = Run(QStringLiteral("3"), path);
    ASSERT_EQ(host.buttonCalls, kRunComplete);
    const QStringList lines = Lines(host.results);
    // Names cut to 8 before grouping: the two long group names are one group.
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Variable  LongGrou  0.12345678.015      0.12345678.015      ")));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("Variable  LongGrou  .5        .250      .5        .250")));
    EXPECT_TRUE(
        lines[8].startsWith(smile.repeated(8) + QStringLiteral("  ") + QString::fromUtf16(u"\u00C4rger     .5   ")));
    for (int i = 6; i <= 8; ++i) EXPECT_EQ(fw::Len(lines[i]), 90) << i;
    const int section = 6 + 3 + 4;
    EXPECT_EQ(lines[section + 1],
              QStringLiteral("                      g      LongGrou") + QString::fromUtf16(u"\u00C4rger   Unique"));
}

TEST_F(AnalysisRun, LineWidthsFollowTheNumberOfGroups) {
    struct Case {
        int k;
        int n;
        int message;  // 0: a report is expected
    };
    for (const Case c : {Case{2, 3, 0}, Case{99, 99, 0}, Case{100, 100, 100}, Case{1, 5, 1}, Case{99, 999, 0}}) {
        SCOPED_TRACE(c.k);
        QStringList rows;
        for (int i = 0; i < c.n; ++i) rows << QStringLiteral("v%1\tG%2\t.6\t.3").arg(i).arg(i % c.k);
        const RecordingHost host = Run(QString::number(c.n), Rows(rows));
        if (c.message != 0) {
            EXPECT_EQ(host.messages,
                      QStringList{QStringLiteral("Number of factors is %1.  Must be 2-99.").arg(c.message)});
            EXPECT_TRUE(host.pieces.isEmpty());
            EXPECT_EQ(host.buttonCalls, kRunInProgress);
            continue;
        }
        ASSERT_EQ(host.pieces.size(), 7 + c.n + 21);
        const QStringList lines = Lines(host.results).mid(6 + c.n + 4);
        EXPECT_EQ(lines[0].size(), 9 * c.k + 36);   // rule
        EXPECT_EQ(lines[1].size(), 8 * c.k + 35);   // head
        EXPECT_EQ(lines[3].size(), 8 * c.k + 36);   // "Total variance"
        EXPECT_EQ(lines[4].size(), 8 * c.k + 28);   // "Common Var. (ECV)"
        EXPECT_EQ(lines[11].size(), 28);            // "PUC"
        EXPECT_EQ(lines[17].size(), 8 * c.k + 28);  // "Other Factors"
        EXPECT_EQ(lines[18], lines[0]);
    }
}

// ---------------------------------------------------------------------------
// Files that cannot be read as asked

TEST_F(AnalysisRun, FileFaultsRaiseIOExceptionAndAppendNothing) {
    QDir().mkpath(folder.Path(QStringLiteral("folder.txt")));
    struct Case {
        const char* what;
        QString path;
        const char* message;  // part of the exception's message
    };
    const Case cases[] = {
        {"fewer lines than the count", folder.Write(QStringLiteral("short.txt"), "a\tX\t.5\t.5\nb\tY\t.5\t.5\n"),
         "\"short.txt\" has only 2 lines"},
        {"empty", folder.Write(QStringLiteral("empty.txt"), ""), "\"empty.txt\" has no lines"},
        {"a folder", folder.Path(QStringLiteral("folder.txt")), "\"folder.txt\" could not be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host(QStringLiteral("14"), c.path);
        try {
            analysis::RunAnalysis(host);
            ADD_FAILURE() << "no exception";
        } catch (const fw::IOException& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.Message().toStdString();
        }
        EXPECT_TRUE(host.pieces.isEmpty());
        EXPECT_EQ(host.buttonCalls, kRunInProgress);
        EXPECT_EQ(host.focusCount, 0);
        EXPECT_TRUE(host.messages.isEmpty());
    }
}

TEST_F(AnalysisRun, OtherEncodingsAndLineEndsGiveTheSameReport) {
    const QByteArray utf8 = testsupport::ReadBytes(DataPath("example14.txt"));
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar c : QString::fromUtf8(utf8)) {
        utf16.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    }
    QByteArray crOnly = utf8;
    crOnly.replace('\n', '\r');
    QByteArray crlfWithBom = QByteArray("\xEF\xBB\xBF") + utf8;
    crlfWithBom.replace("\n", "\r\n");
    const QString expected = WithoutDateLine(Golden14()).mid(QStringLiteral("File: example14.txt\r\n").size());
    for (const auto& [name, bytes] :
         {std::pair{"utf16.txt", utf16}, std::pair{"cr.txt", crOnly}, std::pair{"crlf.txt", crlfWithBom}}) {
        SCOPED_TRACE(name);
        const RecordingHost host = Run(QStringLiteral("14"), folder.Write(QString::fromLatin1(name), bytes));
        const QString report = WithoutDateLine(host.results);
        EXPECT_TRUE(report.startsWith(QStringLiteral("File: ") + QString::fromLatin1(name) + kCrLf));
        EXPECT_EQ(report.mid(report.indexOf(kCrLf) + 2), expected);
    }
}

TEST_F(AnalysisRun, BytesThatAreNotUtf8AreReadAsWindows1252) {
    const QString path = folder.Write(QStringLiteral("cp1252.txt"),
                                      "a\tGr\xFC\xDF"
                                      "e\t.5\t.5\nb\t\x80uro\t.6\t.3\nc\t\x80uro\t.7\t.2\n");
    const RecordingHost host = Run(QStringLiteral("3"), path);
    ASSERT_EQ(host.buttonCalls, kRunComplete);
    EXPECT_TRUE(host.results.contains(QString::fromUtf16(u"a         Gr\u00FC\u00DFe     .5  ")));
    EXPECT_TRUE(host.results.contains(QString::fromUtf16(u"b         \u20ACuro      .6  ")));
}

TEST_F(AnalysisRun, AMegabyteLineIsCutToItsCells) {
    const QString longName = QString(1024 * 1024, QLatin1Char('n'));
    const QString longNumber = QStringLiteral("0.") + QString(1024 * 1024, QLatin1Char('5'));
    const QString path = Rows(
        {longName + QStringLiteral("\tX\t") + longNumber + QStringLiteral("\t.3"), "b\tY\t.6\t.3", "c\tY\t.7\t.2"});
    const RecordingHost host = Run(QStringLiteral("3"), path);
    ASSERT_EQ(host.buttonCalls, kRunComplete);
    EXPECT_TRUE(Lines(host.results)[6].startsWith(QStringLiteral("nnnnnnnn  X         0.55555555.309      ")));
    EXPECT_LT(host.results.size(), 10000);
}

TEST_F(AnalysisRun, ABinaryFileEndsTheRunCleanly) {
    QByteArray binary;
    for (int r = 0; r < 64; ++r) {
        for (int b = 0; b < 256; ++b) binary.append(static_cast<char>((b * 7 + r) % 256));
    }
    const QString path = folder.Write(QStringLiteral("binary.bin"), binary);
    for (const char* count : {"3", "14", "999"}) {
        SCOPED_TRACE(count);
        RecordingHost host(QString::fromLatin1(count), path);
        try {
            analysis::RunAnalysis(host);
            ADD_FAILURE() << "a binary file was read as loadings";
        } catch (const fw::IOException& e) {
            // Its first byte is a NUL.
            EXPECT_EQ(e.Message(), QStringLiteral("The file \"binary.bin\" could not be read: line 1 holds a NUL "
                                                  "character; it is not a text file of loadings."));
        }
        EXPECT_TRUE(host.pieces.isEmpty());
        EXPECT_EQ(host.buttonCalls, kRunInProgress);
    }
}

// A NUL character in a line that is read means the file is no text of
// loadings (a spreadsheet, say), whatever its encoding; lines after those
// read do not matter.
TEST_F(AnalysisRun, ALineHoldingANulIsRefusedWithItsNumber) {
    const QByteArray rows("a\tX\t.5\t.4\nb\tY\t.6\t.3\nc\tX\t.7\t.2\n");
    QByteArray nulInUtf16("\xFF\xFE", 2);
    for (const QChar c : QString::fromLatin1(rows) + QChar(0) + QStringLiteral("\n")) {
        nulInUtf16.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    }
    QByteArray compoundDocument("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");  // how a binary spreadsheet starts
    compoundDocument += QByteArray(504, '\0') + rows;
    // Names mostly of CJK characters, and a U+0000 in line 3.
    const QString cjk =
        QString::fromUtf16(
            u"\u5FC3\u7406\u6D4B\u91CF\u7684\u7B2C\u4E00\u9879\u76EE\t\u8BA4\u77E5\u80FD\u529B\u7532\t.61\t.32\r\n"
            u"\u5FC3\u7406\u6D4B\u91CF\u7684\u7B2C\u4E8C\u9879\u76EE\t\u8BA4\u77E5\u80FD\u529B\u4E59\t.55\t.41\r\n"
            u"\u5FC3\u7406\u6D4B\u91CF\u7684\u7B2C\u4E09\u9879\u76EE") +
        QChar(0) + QString::fromUtf16(u"\t\u8BA4\u77E5\u80FD\u529B\u7532\t.48\t.37\r\n");
    // Gujarati names, each letter holding a byte 0A, and a U+0000 in line 2.
    const QString gujarati = QString::fromUtf16(u"\u0A95\u0ACD\u200D\u0AB7\tVC\t.733\t.348\r\n\u0AAD\u0ABE") +
                             QChar(0) +
                             QString::fromUtf16(u"\u0AB7\u0ABE\tVC\t.755\t.462\r\n\u0A97\tPR\t.752\t.394\r\n");
    // Taken as single bytes, the first lines are pieces of the first two
    // names, one of them with a tab; a U+0000 in line 3.
    const QString pieces = QString::fromUtf16(
                               u"\u5411\u4E0A\t\u4E0A\u6D77\u4E0A\t.733\t.348\r\n"
                               u"VO\tVC\t.755\t.462\r\nSI") +
                           QChar(0) + QStringLiteral("\tPR\t.752\t.394\r\n");
    // As UTF-16 BE, the first name begins with two U+0A0A: taken as single
    // bytes, the lines to be read are empty, and the next one, a piece of the
    // names with a tab, holds no more zero bytes than the text holds U+0000.
    const QString emptyPieces = QString::fromUtf16(u"\u0A0A\u0A0A\u0A38\t\u0A38\u0A38\t.733\t.348\r\nVO") + QChar(0) +
                                QStringLiteral("\tVC\t.755\t.462\r\nSI\tPR\t.752\t.394\r\n");
    QByteArray binaryTail;
    for (int b = 0; b < 512; ++b) binaryTail.append(static_cast<char>(b * 7 % 256));
    // Rows in UTF-16 after the lines read: in another reading, the bytes
    // before them and each of them make lines of fields without a NUL.
    const QByteArray utf16Rows = testsupport::Utf16(QStringLiteral("x\tY\t.5\t.4\r\n").repeated(3), true, false);
    const QByteArray nulInAName = QByteArray(
                                      "a\0b\tG0\t.500\t.300\nc\tG1\t.500\t.300\nd\tG0\t.400\t.300\n"
                                      "e\tG1\t.400\t.200\n",
                                      62) +
                                  utf16Rows;
    const QByteArray greek =
        QString::fromUtf16(u"\u03B1\t\u0393\t.5\t.4\r\u03B2").toUtf8() + QByteArray(1, '\0') +
        QString::fromUtf16(u"\t\u0394\t.6\t.3\r\u03B3\t\u0393\t.7\t.2\r\u03B4\t\u0394\t.4\t.5\r").toUtf8() +
        testsupport::Utf16(QStringLiteral("x\tY\t.5\t.4\r\n").repeated(4), false, false);
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* count;
        int line;  // 0: read without complaint
    };
    const Case cases[] = {
        {"in a name", QByteArray("a\tX\t.5\t.4\nb\0\tY\t.6\t.3\nc\tX\t.7\t.2\n", 19), "3", 2},
        {"in the last field", rows + QByteArray("d\tY\t.5\t.4\0\n", 11), "4", 4},
        {"a lone NUL", rows + QByteArray("\0", 1), "4", 4},
        {"after the lines read", rows + QByteArray("d\tY\t.5\t.4\0\n", 11), "3", 0},
        {"UTF-16 with a mark", nulInUtf16, "4", 4},
        {"a binary spreadsheet", compoundDocument, "3", 1},
        // As UTF-16 LE, "a\0" is a letter and "\n\0" a line end.
        {"beside a line end", QByteArray("a\0\tX\t.5\t.3\n\0b\tY\t.6\t.2\nc\tX\t.7\t.1\n", 31), "3", 1},
        {"in lines 2 and 3, beside the line end between them",
         QByteArray("a\tX\t.5\t.4\nb\tY\t.6\t.3\0\n\0c\tX\t.7\t.2\n", 31), "3", 2},
        // As UTF-16 BE, "\0\t" is a tab: one line of fields, without a NUL.
        {"before a tab", QByteArray("ab\0\tX\t.5\t.4\nb\tY\t.6\t.3\nc\tX\t.7\t.2\n", 30), "3", 1},
        // No line end in the first 64 KiB.
        {"in a 70 KB first line", "a" + QByteArray("\0\tX\t.", 5) + QByteArray(70000, '5') + "\t.4\n" + rows, "3", 1},
        // As in binary data: as UTF-16 LE, three Latin-1 letters and a line
        // end, but also two units whose low byte is zero, or 1500 units.
        {"on either side of letters", QByteArray("a\0b\0c\0\0d\0e\n\0f\tX\t.5\t.4\ng\tY\t.6\t.3\n", 32), "3", 1},
        {"among long lines",
         QByteArray("a\0b\0c\0", 6) + QByteArray(1000, 'x') + QByteArray("\n\0", 2) + QByteArray(1000, 'y') + "\n" +
             QByteArray(1000, 'z') + "\n",
         "3", 1},
        {"UTF-16 LE without a mark", testsupport::Utf16(cjk, true, false), "3", 3},
        {"UTF-16 BE without a mark", testsupport::Utf16(cjk, false, false), "3", 3},
        {"UTF-16 LE without a mark, then binary data", testsupport::Utf16(cjk, true, false) + binaryTail, "3", 3},
        {"UTF-16 LE without a mark, names holding bytes 0A", testsupport::Utf16(pieces, true, false), "3", 3},
        {"UTF-16 BE without a mark, Gujarati names", testsupport::Utf16(gujarati, false, false), "3", 2},
        {"UTF-16 BE without a mark, a name of U+0A0A", testsupport::Utf16(emptyPieces, false, false), "3", 2},
        {"UTF-16 BE without a mark, Gujarati names, then binary data",
         testsupport::Utf16(gujarati, false, false) + binaryTail, "3", 2},
        {"a lone NUL, then UTF-16 rows", rows + QByteArray("\0\n", 2) + utf16Rows, "4", 4},
        {"in a name, then UTF-16 rows", QByteArray("a\tX\t.5\t.4\nb\0\tY\t.6\t.3\n", 20) + utf16Rows, "3", 2},
        {"in the first name, then UTF-16 rows, 3 lines read", nulInAName, "3", 1},
        {"in the first name, then UTF-16 rows, 4 lines read", nulInAName, "4", 1},
        {"in the first name, then UTF-16 rows, 5 lines read", nulInAName, "5", 1},
        {"Greek lines ending in CR, then UTF-16 BE rows", greek, "4", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host(QString::fromLatin1(c.count), folder.Write(QStringLiteral("nul.txt"), c.bytes));
        try {
            EXPECT_EQ(analysis::RunAnalysis(host), RunOutcome::ReportComplete);
            EXPECT_EQ(c.line, 0) << "read without complaint";
        } catch (const fw::IOException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("The file \"nul.txt\" could not be read: line %1 holds a NUL "
                                                  "character; it is not a text file of loadings.")
                                       .arg(c.line));
            EXPECT_TRUE(host.pieces.isEmpty());
        }
    }
}

// UTF-16 without a byte-order mark gives the report of the same text in
// UTF-8, whatever its first line holds.
TEST_F(AnalysisRun, Utf16WithoutAByteOrderMarkGivesTheReportOfItsUtf8Twin) {
    const QString example = QString::fromUtf8(testsupport::ReadBytes(DataPath("example14.txt")));
    // Five rows of example14, the name of one of them 40,000 characters long.
    const auto fiveRows = [&example](int longName, const QString& pair = QString::fromUtf16(u"\u5FC3\u7406")) {
        QStringList rows = example.split(QStringLiteral("\n")).mid(0, 5);
        rows[longName] = pair.repeated(20000) + rows[longName].mid(2);
        return rows.join(QLatin1Char('\n'));
    };
    struct Case {
        const char* what;
        QString text;
        const char* count;
    };
    const Case cases[] = {
        {"as it is", example, "14"},
        {"an empty first line", QStringLiteral("\r\n") + example, "15"},
        {"a Greek first line", QString::fromUtf16(u"\u039B\u03CC\u03B3\u03BF\u03C2\t\u0393\t.5\t.4\n") + example, "15"},
        {"a Chinese first line", QString::fromUtf16(u"\u5FC3\u7406\u5B66\t\u56E0\u5B50\t.5\t.4\n") + example, "15"},
        // Names of 9 and 5 characters: fewer than half of the units are tabs, digits, points and line ends.
        {"long Chinese names on every line",
         QString::fromUtf16(
             u"\u5FC3\u7406\u6D4B\u91CF\u7684\u7B2C\u4E00\u9879\u76EE\t\u8BA4\u77E5\u80FD\u529B\u7532\t.61\t.32\r\n"
             u"\u5FC3\u7406\u6D4B\u91CF\u7684\u7B2C\u4E8C\u9879\u76EE\t\u8BA4\u77E5\u80FD\u529B\u4E59\t.55\t.41\r\n"
             u"\u5FC3\u7406\u6D4B\u91CF\u7684\u7B2C\u4E09\u9879\u76EE\t\u8BA4\u77E5\u80FD\u529B\u7532\t.48\t.37\r\n"),
         "3"},
        // Beyond the first 64 KiB, where the line's first tab stands.
        {"a name of 40,000 Chinese characters in line 4", fiveRows(3), "5"},
        {"a name of 40,000 Chinese characters in line 1", fiveRows(0), "5"},
        // No zero byte in the first 64 KiB.
        {"a name of 40,000 Devanagari characters in line 1", fiveRows(0, QString::fromUtf16(u"\u0915\u093E")), "5"},
        // A title without a tab: its units hold bytes 0A and 0D, or 09.
        {"a Chinese title", QString::fromUtf16(u"\u53CC\u56E0\u5B50\u6A21\u578B\u8F7D\u8377\r\n") + example, "15"},
        {"a title of U+4E09", QString::fromUtf16(u"\u4E09\u56E0\u5B50\u6A21\u578B\n") + example, "15"},
        {"a Devanagari title and a line of spaces",
         QString::fromUtf16(u"\u0915\u093E\u0930\u0915 \u092D\u093E\u0930\n   \n") + example, "16"},
        // Taken as single bytes, the title is four fields: 0A of U+6D77 ends it there.
        {"a title of U+4E09 between other characters",
         QString::fromUtf16(u"\u5FC3\u4E09\u5FC3\u4E09\u5FC3\u4E09\u5FC3\r\n") + example, "15"},
        // Numbers written other ways, with names holding bytes 0A.
        {"exponents",
         QString::fromUtf16(u"\u4E0A\u6D77\tA\t7.33e-01\t3.48E-1\r\n\u4E0A\tB\t+7.5E+0\t-4.6e-01\r\n"
                            u"\u4E0A\u4E0A\tA\t75e-2\t3E-1\r\n"),
         "3"},
        {"spaces after numbers",
         QString::fromUtf16(
             u"\u4E0A\u6D77\tA\t.733 \t.348  \r\n\u4E0A\tB\t.75 \t.46 \r\n\u4E0A\u4E0A\tA\t.75  \t.3 \r\n"),
         "3"},
        {"decimal commas",
         QString::fromUtf16(
             u"\u4E0A\u6D77\tA\t0,733\t0,348\r\n\u4E0A\tB\t,75\t-0,46\r\n\u4E0A\u4E0A\tA\t0,75\t0,3\r\n"),
         "3"},
        {"a title and names holding bytes 0A and 0D",
         QString::fromUtf16(
             u"\u53CC\u56E0\u5B50\r\n\u4E0A\u6D77\t\u040A\t.61\t.32\r\n\u0A97\u0AC1\t\u040D\t.55\t.41\r\n"
             u"\u4E0D\u4E0A\t\u040A\t.48\t.37\r\n\u0A9C\t\u040D\t.52\t.36\r\n"),
         "5"},
    };
    // The report after its date and file lines.
    const auto body = [](const QString& report) {
        const QString rest = WithoutDateLine(report);
        return rest.mid(rest.indexOf(kCrLf) + 2);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString count = QString::fromLatin1(c.count);
        const RecordingHost twin = Run(count, folder.Write(QStringLiteral("utf8.txt"), c.text.toUtf8()));
        ASSERT_EQ(twin.buttonCalls, kRunComplete);
        for (const bool little : {true, false}) {
            SCOPED_TRACE(little ? "LE" : "BE");
            const RecordingHost host =
                Run(count, folder.Write(QStringLiteral("utf16.txt"), testsupport::Utf16(c.text, little, false)));
            EXPECT_EQ(body(host.results), body(twin.results));
        }
    }
}

// A row keeps the names cut to 8 characters and of each loading its first 10
// characters and its value, however long the fields are; the value is that of
// the whole field, the characters are the ones printed.
TEST(LoadingFile, RowsKeepOnlyWhatTheRunUses) {
    TempFolder folder;
    const QString smile = QString::fromUtf16(u"\U0001F600");
    const QString padding(1024 * 1024, QLatin1Char(' '));
    const QString lines[] = {
        QStringLiteral("a\tX\t.5\t.3") + padding,
        QStringLiteral("VariableNameLong\tGroupNameLong\t0.") + QString(1000, QLatin1Char('0')) +
            QStringLiteral("5e1001\t-.25e1xyz"),
        smile.repeated(12) + QLatin1Char('\t') + smile.repeated(9) + QLatin1Char('\t') + smile.repeated(11) +
            QStringLiteral("\t  .75"),
        QStringLiteral("onlyname"),
    };
    struct Row {
        QString variable, group, generalText;
        double general;
        QString groupText;
        double group_;
    };
    const Row expected[] = {
        {"a", "X", ".5", 0.5, ".3        ", 0.3},
        {"Variable", "GroupNam", "0.00000000", 5.0, "-.25e1xyz", -2.5},
        {smile.repeated(8), smile.repeated(8), smile.repeated(10), 0.0, "  .75", 0.75},
        {"onlyname", "", "", 0.0, "", 0.0},
    };
    QString text;
    for (const QString& line : lines) text += line + QLatin1Char('\n');
    analysis::LoadingTable table(4);
    EXPECT_EQ(analysis::LoadingFile::Read(
                  std::make_shared<fw::FolderItem>(folder.Write(QStringLiteral("long.txt"), text.toUtf8())), table),
              QStringLiteral("long.txt"));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i + 1);
        const analysis::LoadingRow& row = table.Row(i);
        EXPECT_EQ(row.variable, expected[i].variable);
        EXPECT_EQ(row.group, expected[i].group);
        EXPECT_EQ(row.general.text, expected[i].generalText);
        EXPECT_EQ(row.general.value, expected[i].general);
        EXPECT_EQ(row.groupLoading.text, expected[i].groupText);
        EXPECT_EQ(row.groupLoading.value, expected[i].group_);
    }
}

// ---------------------------------------------------------------------------
// Grouping

TEST(LoadingTable, GroupsAreNumberedByFirstAppearance) {
    struct Case {
        const char* what;
        QStringList names;
        QStringList groups;  // names of the groups found, in order
        std::vector<std::int64_t> sizes;
        std::vector<std::int64_t> factors;  // per row
    };
    const Case cases[] = {
        {"alternating", {"B", "A", "B", "A"}, {"B", "A"}, {2, 2}, {1, 2, 1, 2}},
        {"cut to 8", {"ABCDEFGHx", "ABCDEFGHy", "ABCDEFG"}, {"ABCDEFGH", "ABCDEFG"}, {2, 1}, {1, 1, 2}},
        {"trailing blank", {"A", "A ", "A"}, {"A", "A "}, {2, 1}, {1, 2, 1}},
        {"case", {"a", "A", "a"}, {"a", "A"}, {2, 1}, {1, 2, 1}},
        {"empty name first", {"", "X", ""}, {"", "X"}, {2, 1}, {1, 2, 1}},
        {"single member", {"A", "A", "B"}, {"A", "B"}, {2, 1}, {1, 1, 2}},
        {"one group", {"A", "A", "A"}, {"A"}, {3}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        analysis::LoadingTable table(c.names.size());
        for (int i = 0; i < c.names.size(); ++i) {
            table.Row(i).variable = QStringLiteral("VariableNameLong");
            table.Row(i).group = c.names[i];
        }
        table.CutNames();
        const auto groups = table.IdentifyGroups();
        QStringList names;
        std::vector<std::int64_t> sizes;
        for (const auto& g : groups) {
            names << g.name;
            sizes.push_back(g.size);
        }
        std::vector<std::int64_t> factors;
        for (int i = 0; i < c.names.size(); ++i) {
            factors.push_back(table.Row(i).factor);
            EXPECT_EQ(table.Row(i).variable, QStringLiteral("Variable"));
        }
        EXPECT_EQ(names, c.groups);
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(factors, c.factors);
    }
}

// ---------------------------------------------------------------------------
// Indices

analysis::LoadingTable TableOf(const std::vector<std::array<const char*, 3>>& rows) {
    analysis::LoadingTable table(static_cast<std::int64_t>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& row = table.Row(static_cast<std::int64_t>(i));
        row.group = QString::fromLatin1(rows[i][0]);
        row.general = analysis::Loading::FromField(QString::fromLatin1(rows[i][1]));
        row.groupLoading = analysis::Loading::FromField(QString::fromLatin1(rows[i][2]));
    }
    return table;
}

TEST(BifactorIndices, IntermediateValuesOfTheFourteenVariableExample) {
    analysis::LoadingTable table(14);
    auto stream = fw::TextInputStream::Open(fw::FolderItem(DataPath("example14.txt")));
    for (int i = 0; i < 14; ++i) {
        const QString line = stream->ReadLine();
        table.Row(i).group = fw::NthField(line, QStringLiteral("\t"), 2);
        table.Row(i).general = analysis::Loading::FromField(fw::NthField(line, QStringLiteral("\t"), 3));
        table.Row(i).groupLoading = analysis::Loading::FromField(fw::NthField(line, QStringLiteral("\t"), 4));
    }
    auto groups = table.IdentifyGroups();
    const auto indices = analysis::ComputeIndices(table, groups);
    const auto& m = indices.model;
    EXPECT_NEAR(m.G, 117.7659, 5e-5);
    EXPECT_NEAR(m.SumG2, 8.4529, 5e-5);
    EXPECT_NEAR(m.SumH2, 10.1823, 5e-5);
    EXPECT_NEAR(m.SumU2, 3.8177, 5e-5);
    EXPECT_NEAR(m.A0, 23.2064, 5e-5);
    EXPECT_NEAR(m.PUC, 71.0 / 91.0, 1e-15);
    struct Group {
        const char* name;
        std::int64_t size;
        double Gf, Sf, S2f, Uf, A;
    };
    const Group expected[] = {
        {"VC", 4, 8.4216, 2.9173, 0.7438, 1.1451, 0.9334},
        {"PO", 5, 16.6056, 0.9506, 0.2738, 1.3955, 0.3100},
        {"WM", 3, 5.1393, 1.0878, 0.4275, 0.8542, 0.5458},
        {"PS", 2, 2.5857, 0.5685, 0.2843, 0.4229, 0.3314},
    };
    ASSERT_EQ(groups.size(), 4u);
    double sumS = 0.0;
    for (std::size_t f = 0; f < 4; ++f) {
        SCOPED_TRACE(expected[f].name);
        EXPECT_EQ(groups[f].name.toStdString(), expected[f].name);
        EXPECT_EQ(groups[f].size, expected[f].size);
        EXPECT_NEAR(groups[f].Gf, expected[f].Gf, 5e-5);
        EXPECT_NEAR(groups[f].Sf, expected[f].Sf, 5e-5);
        EXPECT_NEAR(groups[f].S2f, expected[f].S2f, 5e-5);
        EXPECT_NEAR(groups[f].Uf, expected[f].Uf, 5e-5);
        EXPECT_NEAR(groups[f].A, expected[f].A, 5e-5);
        // H is the square of FDI.
        EXPECT_NEAR(groups[f].H, groups[f].FDI * groups[f].FDI, 1e-15);
        sumS += groups[f].Sf;
    }
    EXPECT_NEAR(sumS, 5.5243, 5e-5);
    EXPECT_NEAR(m.G / m.omegaH, 127.1079, 5e-4);  // D
}

TEST(BifactorIndices, UnguardedEdges) {
    // Group P: general loading exactly 1; group Q: group loadings all 0 and a
    // variable with both loadings 0; group R: a group loading of exactly -1.
    const auto table0 =
        TableOf({{"P", "1", ".3"}, {"P", ".5", ".4"}, {"Q", ".6", "0"}, {"Q", "0", "0"}, {"R", ".2", "-1"}});
    auto table = table0;
    auto groups = table.IdentifyGroups();
    const auto indices = analysis::ComputeIndices(table, groups);
    EXPECT_EQ(indices.model.A0, std::numeric_limits<double>::infinity());
    EXPECT_EQ(indices.model.H0, 1.0);
    EXPECT_EQ(indices.model.FDI0, 1.0);
    EXPECT_EQ(groups[1].H, 0.0);
    EXPECT_EQ(groups[1].FDI, 0.0);
    EXPECT_EQ(groups[2].H, 1.0);
    EXPECT_EQ(groups[2].FDI, 1.0);
    EXPECT_EQ(indices.variables[3].h2, 0.0);
    EXPECT_EQ(indices.variables[3].u2, 1.0);
    EXPECT_TRUE(std::isnan(analysis::ClampedEcv(indices.variables[3].g2, indices.variables[3].h2)));
    // Sizes 2, 2, 1: T = 10, W = 2.
    EXPECT_DOUBLE_EQ(indices.model.PUC, 0.8);

    // Sizes 2 and 1: T = 3, W = 1.
    auto small = TableOf({{"A", ".5", ".5"}, {"A", ".5", ".5"}, {"B", ".5", ".5"}});
    auto smallGroups = small.IdentifyGroups();
    EXPECT_DOUBLE_EQ(analysis::ComputeIndices(small, smallGroups).model.PUC, 2.0 / 3.0);

    // Two runs on the same input give the same values.
    auto again = table0;
    auto againGroups = again.IdentifyGroups();
    const auto second = analysis::ComputeIndices(again, againGroups);
    EXPECT_EQ(second.model.omega, indices.model.omega);
    EXPECT_EQ(againGroups[0].omegaS, groups[0].omegaS);
}

TEST(BifactorIndices, EcvClamp) {
    struct Case {
        double g2, h2, expected;
    };
    const Case cases[] = {
        {0.9995, 1.0, 0.999}, {0.999, 1.0, 0.999}, {1.0, 1.0, 0.999}, {0.5, 0.25, 0.999},
        {0.0005, 1.0, 0.0},   {0.001, 1.0, 0.001}, {0.0, 1.0, 0.0},   {0.5, 1.0, 0.5},
    };
    for (const auto& c : cases) EXPECT_EQ(analysis::ClampedEcv(c.g2, c.h2), c.expected) << c.g2 << "/" << c.h2;
    EXPECT_TRUE(std::isnan(analysis::ClampedEcv(0.0, 0.0)));
}

// What the help text promises about the variable table: an ECV below .001
// reads ".000", one above .999 reads ".999", and a loading keeps its text as
// written in the file up to the width of its cell.
TEST_F(AnalysisRun, VariableRowsShowClampedEcvAndLoadingTextsAsWritten) {
    const RecordingHost host =
        Run(QStringLiteral("4"),
            Rows({"low\tX\t.01\t.9", "high\tX\t.9\t.01", "long\tY\t0.73299999999\t-.40", "d\tY\t.6\t.4"}));
    ASSERT_EQ(host.buttonCalls, kRunComplete);
    const QStringList lines = Lines(host.results);
    EXPECT_EQ(
        lines[6],
        QStringLiteral("low       X         .01       .000      .9        .810      .810      .190      .000      "));
    EXPECT_EQ(
        lines[7],
        QStringLiteral("high      X         .9        .810      .01       .000      .810      .190      .999      "));
    EXPECT_EQ(
        lines[8],
        QStringLiteral("long      Y         0.73299999.537      -.40      .160      .697      .303      .771      "));
}

TEST_F(AnalysisRun, NotANumberValuesKeepTheirCellWidths) {
    // Group Z: every loading 0, so its relative omega is 0/0.
    const RecordingHost host = Run(QStringLiteral("3"), Rows({"a\tX\t.5\t.5", "b\tZ\t0\t0", "c\tX\t.6\tx"}));
    ASSERT_EQ(host.buttonCalls, kRunComplete);
    const QStringList lines = Lines(host.results);
    EXPECT_EQ(
        lines[7],
        QStringLiteral("b         Z         0         .000      0         .000      .000      1.000     NaN       "));
    EXPECT_EQ(
        lines[8],
        QStringLiteral("c         X         .6        .360      x         .000      .360      .640      .999      "));
    const int section = 6 + 3 + 4;
    EXPECT_TRUE(lines[section + 8].startsWith(QStringLiteral("Relative Omega      ")));
    EXPECT_TRUE(lines[section + 8].endsWith(QStringLiteral("NaN     ")));
    EXPECT_EQ(lines[section + 8].size(), 8 * 2 + 28);
    EXPECT_EQ(lines[section + 1], QStringLiteral("                      g      X       Z       Unique"));
}

TEST(ReliabilityReport, Cells) {
    using analysis::ReliabilityReport;
    EXPECT_EQ(ReliabilityReport::Cell(QStringLiteral("IN"), 10), QStringLiteral("IN        "));
    EXPECT_EQ(ReliabilityReport::Cell(QStringLiteral("ABCDEFGH"), 10), QStringLiteral("ABCDEFGH  "));
    EXPECT_EQ(ReliabilityReport::Cell(QStringLiteral("0123456789"), 10), QStringLiteral("0123456789"));
    EXPECT_EQ(ReliabilityReport::Cell(QStringLiteral("0123456789X"), 10), QStringLiteral("0123456789"));
    EXPECT_EQ(ReliabilityReport::Cell(QString(), 6), QStringLiteral("      "));
    EXPECT_EQ(ReliabilityReport::NumberCell(0.537289, 10), QStringLiteral(".537      "));
    EXPECT_EQ(ReliabilityReport::NumberCell(-0.13, 8), QStringLiteral("-.130   "));
    EXPECT_EQ(ReliabilityReport::NumberCell(123456.7891, 8), QStringLiteral("123456.7"));
    EXPECT_EQ(ReliabilityReport::NumberCell(-std::numeric_limits<double>::infinity(), 8), QStringLiteral("-Inf    "));
}

}  // namespace
