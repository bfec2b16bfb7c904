// The stored property lists of the three windows and their controls, and the
// help text they carry, read from the program's own code.
//
// Every entry of every list is written as one line of text and compared with
// storedlists.golden.txt, so that any change to a stored setting (a font
// size, a tab stop, an alignment, the help text) fails with the entry named.
// After a deliberate change of a stored list, write the file anew with
//
//     LUMIVAR_WRITE_STORED_LISTS=1 build/tests/shell/storedlists/storedlists_tests
//
// and review the difference before committing it. The test never writes the
// file on its own.

#include "aboutwnd.h"
#include "controlwnd.h"
#include "helpwnd.h"
#include "testfiles.h"

#include "propertylist.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace {

const QString kGoldenPath = QStringLiteral(LUMIVAR_STORED_LISTS_GOLDEN);

// Every stored list of the program: its name and how the program gives it.
struct StoredListSource {
    const char* name;
    std::function<const fw::PropertyList&(const QString&)> get;
};

std::vector<StoredListSource> AllStoredLists() {
    const auto main = [](const QString& n) -> const fw::PropertyList& { return ControlWnd::StoredList(n); };
    const auto help = [](const QString& n) -> const fw::PropertyList& { return helpWnd::StoredList(n); };
    const auto about = [](const QString& n) -> const fw::PropertyList& { return AboutWnd::StoredList(n); };
    return {
        {"ControlWnd", main},   {"VarFld", main},      {"RxxText", main},    {"clearBtn", main},   {"calcBtn", main},
        {"wCanvas", main},      {"TitleCanvas", main}, {"resultsFld", main}, {"saveBtn", main},    {"printBtn", main},
        {"Info", main},         {"Label1", main},      {"helpWnd", help},    {"EditField1", help}, {"AboutWnd", about},
        {"StaticText2", about}, {"Timer1", about},
    };
}

// Bytes that a value of `type` takes in a list, its first byte at `at`.
qsizetype ValueSize(fw::PropertyType type, const QByteArray& bytes, qsizetype at) {
    switch (type) {
    case fw::PropertyType::Text: return 4 + qFromLittleEndian<quint32>(bytes.constData() + at);
    case fw::PropertyType::Integer:
    case fw::PropertyType::Enum64:
    case fw::PropertyType::Double: return 8;
    case fw::PropertyType::Single:
    case fw::PropertyType::Color: return 4;
    case fw::PropertyType::Boolean:
    case fw::PropertyType::Enum8: return 1;
    }
    return 0;
}

// A text as one line: quoted, with quotes, backslashes and control
// characters escaped. A text that holds line breaks (the help text) is given
// by its size and a digest instead, so that the line stays readable; the help
// text's content is checked on its own below and by the help-window tests.
QString TextValue(const QString& text) {
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        const QByteArray utf8 = text.toUtf8();
        return QStringLiteral("(%1 bytes of UTF-8, %2 characters, %3 lines; SHA-256 %4)")
            .arg(utf8.size())
            .arg(text.toUcs4().size())
            .arg(text.count(QLatin1String("\r\n")) + 1)
            .arg(QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex()));
    }
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString ValueText(const fw::PropertyEntry& e) {
    switch (e.type) {
    case fw::PropertyType::Text: return TextValue(e.AsText());
    case fw::PropertyType::Integer:
    case fw::PropertyType::Enum64:
    case fw::PropertyType::Enum8: return QString::number(e.AsInteger());
    case fw::PropertyType::Single: return QString::number(static_cast<double>(e.AsSingle()), 'g', 9);
    case fw::PropertyType::Double: return QString::number(e.AsDouble(), 'g', 17);
    case fw::PropertyType::Color: {
        const fw::Color c = e.AsColor();
        return QStringLiteral("%1 %2 %3 %4")
            .arg(c.red, 2, 16, QLatin1Char('0'))
            .arg(c.green, 2, 16, QLatin1Char('0'))
            .arg(c.blue, 2, 16, QLatin1Char('0'))
            .arg(c.alpha, 2, 16, QLatin1Char('0'));
    }
    case fw::PropertyType::Boolean: return e.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

// One line per entry: the list, the name as stored (its spelling may differ
// from the declared name in letter case), the type and the value.
QStringList ListLines(const QString& listName, const fw::PropertyList& list) {
    const QByteArray& bytes = list.Bytes();
    QStringList lines;
    qsizetype at = 0;
    for (const fw::PropertyEntry& e : list.Read()) {
        const qsizetype space = bytes.indexOf(' ', at);
        const QString stored = QString::fromLatin1(bytes.mid(at, space - at));
        EXPECT_EQ(stored.compare(e.name, Qt::CaseInsensitive), 0) << stored.toStdString();
        at = space + 1 + ValueSize(e.type, bytes, space + 1);
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(listName, -12)
                     .arg(stored, -25)
                     .arg(fw::PropertyTypeName(e.type), -19)
                     .arg(ValueText(e));
    }
    EXPECT_EQ(at, bytes.size()) << listName.toStdString() << ": bytes left after the last entry";
    return lines;
}

QString StoredListsText() {
    QStringList lines;
    for (const StoredListSource& s : AllStoredLists()) {
        const QString name = QString::fromLatin1(s.name);
        lines << ListLines(name, s.get(name));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The lines that differ between `expected` and `actual`, as a unified list:
// "- " for a line only in `expected`, "+ " for one only in `actual`, each with
// its line number there. Empty when they are the same.
std::string LineDiff(const QStringList& expected, const QStringList& actual) {
    const auto n = static_cast<std::size_t>(expected.size());
    const auto m = static_cast<std::size_t>(actual.size());
    // lcs[i][j]: the longest common run of expected[i..] and actual[j..].
    std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            lcs[i][j] = expected[static_cast<qsizetype>(i)] == actual[static_cast<qsizetype>(j)]
                            ? lcs[i + 1][j + 1] + 1
                            : std::max(lcs[i + 1][j], lcs[i][j + 1]);
        }
    }
    std::string out;
    const auto line = [&](char sign, std::size_t number, const QString& text) {
        out += std::string(1, sign) + ' ' + std::to_string(number + 1) + ": " + text.toStdString() + '\n';
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && expected[static_cast<qsizetype>(i)] == actual[static_cast<qsizetype>(j)]) {
            ++i;
            ++j;
        } else if (j == m || (i < n && lcs[i + 1][j] >= lcs[i][j + 1])) {
            line('-', i, expected[static_cast<qsizetype>(i)]);
            ++i;
        } else {
            line('+', j, actual[static_cast<qsizetype>(j)]);
            ++j;
        }
    }
    return out;
}

QStringList Lines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines) {
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    }
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// The bytes that follow "<name> " in a list (the first entry of that name).
QByteArray ValueAfter(const QByteArray& list, const char* name, qsizetype length) {
    const QByteArray key = QByteArray(name) + ' ';
    const qsizetype at = list.indexOf(key);
    if (at < 0) return {};
    return list.mid(at + key.size(), length);
}

}  // namespace

TEST(StoredListsGolden, EveryEntryOfEveryListIsAsRecorded) {
    const QString text = StoredListsText();
    if (!qEnvironmentVariableIsEmpty("LUMIVAR_WRITE_STORED_LISTS")) {
        QFile file(kGoldenPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << kGoldenPath.toStdString();
        file.write(text.toUtf8());
        GTEST_SKIP() << "wrote " << kGoldenPath.toStdString() << "; review the difference before committing it";
    }
    const QString golden = QString::fromUtf8(testsupport::ReadBytes(kGoldenPath));
    ASSERT_FALSE(golden.isEmpty()) << kGoldenPath.toStdString();
    const std::string diff = LineDiff(Lines(golden), Lines(text));
    EXPECT_TRUE(diff.empty()) << "The stored lists differ from " << kGoldenPath.toStdString()
                              << " (- as recorded, + as the program stores it now):\n"
                              << diff;
}

// The documented bytes of the count field's list, read from the main window's
// own list: its opening entries, then single values further on; and two
// values of the results area's list.
TEST(StoredListsBytes, CountFieldListOpensWithTheDocumentedBytes) {
    const QByteArray list = ControlWnd::StoredList(QStringLiteral("VarFld")).Bytes();
    const QByteArray opening = QByteArray("Name ") + Hex("06000000") + "VarFld" + "Index " + Hex("00000080ffffffff") +
                               "Left " + Hex("9500000000000000") + "Top " + Hex("7c00000000000000") + "Width " +
                               Hex("3c00000000000000") + "Height " + Hex("1400000000000000") + "LockLeft " + Hex("00");
    EXPECT_EQ(list.left(opening.size()).toHex(' '), opening.toHex(' '));

    struct Case {
        const char* name;
        QByteArray value;
    };
    const Case further[] = {
        {"BackgroundColor", Hex("ffffff00")},
        {"Format", Hex("00000000") + "Tooltip "},  // an empty text, then the next entry's name
        {"FontName", Hex("06000000") + "System"},
        {"FontSize", Hex("00004041")},
        {"FontUnit", Hex("00")},
        {"TextAlignment", Hex("0200000000000000")},
        {"MaximumCharactersAllowed", Hex("0400000000000000")},
    };
    for (const Case& c : further) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValueAfter(list, c.name, c.value.size()).toHex(' '), c.value.toHex(' '));
    }

    const QByteArray results = ControlWnd::StoredList(QStringLiteral("resultsFld")).Bytes();
    EXPECT_EQ(ValueAfter(results, "LineSpacing", 8).toHex(' '), Hex("000000000000f03f").toHex(' '));
    EXPECT_EQ(ValueAfter(results, "FontSize", 4).toHex(' '), Hex("00002041").toHex(' '));
}

// The help text's two example inputs are the rows of the two example files,
// row for row, as the window shows them (the text area's stored value).
TEST(HelpTextExamples, MatchTheExampleFilesRowForRow) {
    const std::vector<fw::PropertyEntry> area = helpWnd::StoredList(QStringLiteral("EditField1")).Read();
    const auto value = std::find_if(area.begin(), area.end(),
                                    [](const fw::PropertyEntry& e) { return e.name == QLatin1String("Value"); });
    ASSERT_NE(value, area.end());
    const QStringList help = value->AsText().split(QStringLiteral("\r\n"));

    // The examples are the runs of lines that hold tabs; the line before each
    // run is its heading.
    struct Run {
        qsizetype heading;
        QStringList rows;
    };
    std::vector<Run> runs;
    for (qsizetype i = 0; i < help.size(); ++i) {
        if (!help[i].contains(QLatin1Char('\t'))) continue;
        if (i == 0 || !help[i - 1].contains(QLatin1Char('\t'))) runs.push_back({std::max<qsizetype>(i - 1, 0), {}});
        runs.back().rows << help[i];
    }
    std::string found;
    for (const Run& r : runs) {
        found += "  " + std::to_string(r.rows.size()) + " rows after \"" + help[r.heading].toStdString() + "\"\n";
    }
    ASSERT_EQ(runs.size(), 2U) << "runs of tab-separated rows in the help text:\n" << found;

    struct Example {
        const char* what;
        const char* file;
        const char* heading;  // part of the heading line
    };
    const Example examples[] = {
        {"first example", "example14.txt", "14 variables"},
        {"second example", "example39.txt", "39 questionnaire variables"},
    };
    for (std::size_t k = 0; k < 2; ++k) {
        const Example& ex = examples[k];
        SCOPED_TRACE(ex.what);
        const QString path = QStringLiteral(LUMIVAR_ANALYSIS_TEST_DATA "/") + QString::fromLatin1(ex.file);
        const QStringList data = Lines(QString::fromUtf8(testsupport::ReadBytes(path)));
        ASSERT_FALSE(data.isEmpty()) << path.toStdString();
        EXPECT_TRUE(help[runs[k].heading].contains(QLatin1String(ex.heading)))
            << "heading: " << help[runs[k].heading].toStdString();
        EXPECT_EQ(runs[k].rows.size(), data.size()) << "rows in the help text's " << ex.what << " and in " << ex.file;
        const std::string diff = LineDiff(data, runs[k].rows);
        EXPECT_TRUE(diff.empty()) << "The help text's " << ex.what << " differs from " << ex.file << " (- row of "
                                  << ex.file << ", + row of the help text):\n"
                                  << diff;
    }
}
