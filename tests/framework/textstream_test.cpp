#include "textstream.h"
#include "exceptions.h"
#include "testfiles.h"
#include "testseam.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace {

using fw::TextInputStream;
using testsupport::TempFolder;
using testsupport::Utf16;

// Reads every line of the file; the read past the last line must raise.
QStringList ReadAll(const QString& path, TextInputStream::Encoding* encoding = nullptr) {
    auto stream = TextInputStream::Open(fw::FolderItem(path));
    if (encoding) *encoding = stream->DetectedEncoding();
    QStringList lines;
    for (;;) {
        try {
            lines << stream->ReadLine();
        } catch (const fw::IOException&) {
            break;
        }
        if (lines.size() > 100000) break;
    }
    stream->Close();
    return lines;
}

TEST(TextInputStream, LineEnds) {
    TempFolder folder;
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\nb\n", {"a", "b"}},  // a final line end starts no line
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF CR is two line ends
        {"", {}},
        {"no end", {"no end"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadAll(folder.Write(QStringLiteral("f.txt"), c.bytes)), c.lines) << c.bytes.toStdString();
    }
}

TEST(TextInputStream, CrLfAndCharactersSplitAcrossReadChunks) {
    TempFolder folder;
    // The reader works in chunks of 64 KiB: put a CR LF and a two-byte
    // character across that boundary.
    const int chunk = 64 * 1024;
    QByteArray crlf(chunk - 1, 'x');
    crlf += "\r\ny";
    EXPECT_EQ(ReadAll(folder.Write(QStringLiteral("a.txt"), crlf)),
              (QStringList{QString(chunk - 1, QLatin1Char('x')), "y"}));

    QByteArray accent(chunk - 1, 'x');
    accent += "\xC3\xA9z";
    TextInputStream::Encoding encoding{};
    const QStringList lines = ReadAll(folder.Write(QStringLiteral("b.txt"), accent), &encoding);
    EXPECT_EQ(encoding, TextInputStream::Encoding::Utf8);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].right(2), QString::fromUtf16(u"\u00E9z"));
}

// A character whose first byte is the last byte of a read chunk, or the first
// of the next one, or anything between: decoding goes on across chunks as if
// there were none. The chunk is 64 KiB of the file after its byte-order mark.
TEST(TextInputStream, CharactersAtAReadChunkBoundaryAreReadWhole) {
    TempFolder folder;
    using Encoding = TextInputStream::Encoding;
    const qsizetype chunk = 64 * 1024;
    struct Form {
        const char* what;
        Encoding encoding;
        QByteArray mark;
        std::function<QByteArray(const QString&)> encode;
    };
    const Form forms[] = {
        {"UTF-8", Encoding::Utf8, {}, [](const QString& t) { return t.toUtf8(); }},
        {"UTF-8 with BOM", Encoding::Utf8, "\xEF\xBB\xBF", [](const QString& t) { return t.toUtf8(); }},
        {"UTF-16 LE", Encoding::Utf16LE, "\xFF\xFE", [](const QString& t) { return Utf16(t, true, false); }},
        {"UTF-16 BE", Encoding::Utf16BE, "\xFE\xFF", [](const QString& t) { return Utf16(t, false, false); }},
        {"UTF-16 LE without BOM", Encoding::Utf16LE, {}, [](const QString& t) { return Utf16(t, true, false); }},
    };
    // U+FEFF is a byte-order mark only at the start of the file; a line of
    // nothing else after a CR still ends with its own LF.
    // (QString::fromUtf16 would drop a leading U+FEFF.)
    const QString characters[] = {QString(QChar(0xFEFF)), QString::fromUtf16(u"\u00E9"), QString::fromUtf16(u"\u20AC"),
                                  QString::fromUtf16(u"\U0001F600")};
    for (const Form& form : forms) {
        const qsizetype unit = form.encode(QStringLiteral("x")).size();
        for (const QString& c : characters) {
            const qsizetype size = form.encode(c).size();
            for (qsizetype before = 0; before < size; before += unit) {
                SCOPED_TRACE(testing::Message() << form.what << ", U+" << std::hex << c.toUcs4().first() << std::dec
                                                << ", " << before << " bytes before the boundary");
                // The character starts `before` bytes ahead of the end of the first chunk.
                const QString filler((chunk - before) / unit - 1, QLatin1Char('x'));
                const QByteArray bytes =
                    form.mark + form.encode(filler + QLatin1Char('\r') + c + QStringLiteral("\nend"));
                ASSERT_EQ(bytes.indexOf(form.encode(c), form.mark.size()), form.mark.size() + chunk - before);
                TextInputStream::Encoding encoding{};
                const QStringList lines = ReadAll(folder.Write(QStringLiteral("edge.txt"), bytes), &encoding);
                EXPECT_EQ(encoding, form.encoding);
                EXPECT_TRUE(lines.value(0) == filler) << lines.value(0).size() << " characters";
                EXPECT_EQ(lines.mid(1), (QStringList{c, "end"}));
            }
        }
    }
}

// Reads files in blocks of the given size while it lives.
class ReadBlockSize {
public:
    explicit ReadBlockSize(std::size_t bytes) { fw::testseam::SetReadBlockSize(bytes); }
    ~ReadBlockSize() { fw::testseam::SetReadBlockSize(0); }
    ReadBlockSize(const ReadBlockSize&) = delete;
    ReadBlockSize& operator=(const ReadBlockSize&) = delete;
};

// Bytes that form no character read as decoding the whole file at once reads
// them, wherever a read block ends: here at the end of the first block of a
// UTF-8 file with a byte-order mark, at the usual block size and at blocks of
// a few bytes, which between them cut the bytes at every position.
TEST(TextInputStream, InvalidUtf8ReadsAsTheWholeFileDecodedAtOnceWhereverABlockEnds) {
    TempFolder folder;
    const QByteArray mark("\xEF\xBB\xBF");
    const qsizetype block = 64 * 1024;
    struct Case {
        QByteArray before;      // the last bytes of a block
        QByteArray after;       // the first bytes of the next one; the file ends after them where `end`
        const char16_t* shown;  // as decoding the whole file shows them
        bool end;
    };
    const Case cases[] = {
        {"\xC3\xC3", "\xA9", u"\uFFFD\u00E9", false},
        {"\xDE\xDE", " ", u"\uFFFD\uFFFD ", false},
        {"\xE2\x82", "\xEF\xBB\xBF", u"\uFFFD\uFFFD\uFEFF", false},  // a U+FEFF that is not the mark
        {"\xC3\xE2", "", u"\uFFFD\uFFFD", true},
    };
    // The file: a first line of `filler` characters, then the bytes of the
    // case in a line of their own.
    const auto check = [&](const Case& c, qsizetype filler) {
        const QByteArray tail = c.end ? QByteArray() : QByteArray("x\nlast\n");
        const QByteArray text = QByteArray(filler, 'x') + "\nN" + c.before + c.after + tail;
        QStringDecoder whole(QStringDecoder::Utf8,
                             QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QStringList expected = QString(whole.decode(text)).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        if (!c.end) expected.removeLast();  // the final line end starts no line
        ASSERT_EQ(expected.value(1),
                  QLatin1Char('N') + QString::fromUtf16(c.shown) + QString::fromLatin1(tail.left(1)));
        const QStringList lines = ReadAll(folder.Write(QStringLiteral("cut.txt"), mark + text));
        EXPECT_TRUE(lines.value(0) == expected[0]) << lines.value(0).size() << " characters";
        EXPECT_EQ(lines.mid(1), expected.mid(1));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bytes " << c.before.toHex(' ').toStdString() << " | "
                                        << c.after.toHex(' ').toStdString());
        // The case's first bytes end the first block.
        check(c, block - 2 - c.before.size());
        for (std::size_t size = 1; size <= 4; ++size) {
            const ReadBlockSize small(size);
            for (qsizetype filler = 0; filler < static_cast<qsizetype>(size); ++filler) {
                SCOPED_TRACE(testing::Message() << "blocks of " << size << " bytes, " << filler << " before");
                check(c, filler);
            }
        }
    }
}

TEST(TextInputStream, DecidesTheEncodingPerFile) {
    TempFolder folder;
    const QString text = QString::fromUtf16(u"Gr\u00FC\u00DFe\t\u20AC\U0001F600\r\nzwei");
    const QStringList expected = {QString::fromUtf16(u"Gr\u00FC\u00DFe\t\u20AC\U0001F600"), "zwei"};
    struct Case {
        const char* what;
        QByteArray bytes;
        TextInputStream::Encoding encoding;
        QStringList lines;
    };
    const Case cases[] = {
        {"UTF-8", text.toUtf8(), TextInputStream::Encoding::Utf8, expected},
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), TextInputStream::Encoding::Utf8, expected},
        {"UTF-16 LE", Utf16(text, true), TextInputStream::Encoding::Utf16LE, expected},
        {"UTF-16 BE", Utf16(text, false), TextInputStream::Encoding::Utf16BE, expected},
        {"Windows-1252",
         QByteArray("Gr\xFC\xDF"
                    "e\t\x80\x81\x9F"),
         TextInputStream::Encoding::Windows1252,
         {QString::fromUtf16(u"Gr\u00FC\u00DFe\t\u20AC\u0081\u0178")}},
        // Overlong form, encoded surrogate, beyond U+10FFFF, cut-off sequence.
        {"overlong",
         QByteArray("a\xC0\xAF"),
         TextInputStream::Encoding::Windows1252,
         {QString::fromUtf16(u"a\u00C0\u00AF")}},
        {"surrogate",
         QByteArray("\xED\xA0\x80"),
         TextInputStream::Encoding::Windows1252,
         {QString::fromUtf16(u"\u00ED\u00A0\u20AC")}},
        {"too large",
         QByteArray("\xF4\x90\x80\x80"),
         TextInputStream::Encoding::Windows1252,
         {QString::fromUtf16(u"\u00F4\u0090\u20AC\u20AC")}},
        {"cut off", QByteArray("ab\xC3"), TextInputStream::Encoding::Windows1252, {QString::fromUtf16(u"ab\u00C3")}},
        // UTF-16 faults become U+FFFD: a lone surrogate and an odd last byte.
        {"UTF-16 faults",
         QByteArray("\xFF\xFE"
                    "a\0\x00\xDC"
                    "b\0c",
                    9),
         TextInputStream::Encoding::Utf16LE,
         {QString::fromUtf16(u"a\uFFFDb\uFFFD")}},
        {"UTF-16 unpaired high",
         QByteArray("\xFE\xFF\xD8\x00\x00x", 6),
         TextInputStream::Encoding::Utf16BE,
         {QString::fromUtf16(u"\uFFFDx")}},
        {"only a BOM", QByteArray("\xEF\xBB\xBF"), TextInputStream::Encoding::Utf8, {}},
    };
    for (const auto& c : cases) {
        TextInputStream::Encoding encoding{};
        EXPECT_EQ(ReadAll(folder.Write(QStringLiteral("e.txt"), c.bytes), &encoding), c.lines) << c.what;
        EXPECT_EQ(encoding, c.encoding) << c.what;
    }
}

TEST(TextInputStream, AnInvalidByteFarIntoTheFileMakesTheWholeFileWindows1252) {
    TempFolder folder;
    QByteArray bytes = QString::fromUtf16(u"\u00E9\n").toUtf8().repeated(100000);
    bytes += "\xE9";
    TextInputStream::Encoding encoding{};
    const QStringList lines = ReadAll(folder.Write(QStringLiteral("late.txt"), bytes), &encoding);
    EXPECT_EQ(encoding, TextInputStream::Encoding::Windows1252);
    ASSERT_EQ(lines.size(), 100001);
    EXPECT_EQ(lines[0], QString::fromUtf16(u"\u00C3\u00A9"));
    EXPECT_EQ(lines.back(), QString::fromUtf16(u"\u00E9"));
}

TEST(TextInputStream, OnlyTheLinesToBeReadDecideTheEncoding) {
    TempFolder folder;
    QByteArray bytes = QString::fromUtf16(u"\u00E9\r\n").toUtf8().repeated(3);
    bytes += "\xE9\n";  // a Windows-1252 byte on line 4
    const QString path = folder.Write(QStringLiteral("mixed.txt"), bytes);
    struct Case {
        std::int64_t lines;
        TextInputStream::Encoding encoding;
        QString first;
    };
    const Case cases[] = {
        {3, TextInputStream::Encoding::Utf8, QString::fromUtf16(u"\u00E9")},
        {4, TextInputStream::Encoding::Windows1252, QString::fromUtf16(u"\u00C3\u00A9")},
        {TextInputStream::kAllLines, TextInputStream::Encoding::Windows1252, QString::fromUtf16(u"\u00C3\u00A9")},
    };
    for (const Case& c : cases) {
        auto stream = TextInputStream::Open(fw::FolderItem(path), c.lines);
        EXPECT_EQ(stream->DetectedEncoding(), c.encoding) << c.lines;
        EXPECT_EQ(stream->ReadLine(), c.first) << c.lines;
    }
    // Later lines are read as UTF-8 all the same; a character cut off by the
    // end of the file becomes U+FFFD.
    auto stream =
        TextInputStream::Open(fw::FolderItem(folder.Write(QStringLiteral("cut.txt"), "a\nb\xE2\x82\xAC\xC3")), 1);
    EXPECT_EQ(stream->DetectedEncoding(), TextInputStream::Encoding::Utf8);
    EXPECT_EQ(stream->ReadLine(), QStringLiteral("a"));
    EXPECT_EQ(stream->ReadLine(), QString::fromUtf16(u"b\u20AC\uFFFD"));
}

// Opens the file to read that many lines and reads them, up to the first
// that cannot be read.
QStringList ReadLines(const QString& path, std::int64_t count, TextInputStream::Encoding* encoding = nullptr) {
    auto stream = TextInputStream::Open(fw::FolderItem(path), count);
    if (encoding) *encoding = stream->DetectedEncoding();
    QStringList lines;
    try {
        while (lines.size() < count) lines << stream->ReadLine();
    } catch (const fw::IOException&) {}
    return lines;
}

// UTF-16 without a byte-order mark reads like its UTF-8 twin, whatever its
// first line holds and however many lines are to be read; text of single
// bytes with a stray NUL stays what it is.
TEST(TextInputStream, Utf16WithoutAByteOrderMarkIsRecognisedFromItsLines) {
    TempFolder folder;
    using Encoding = TextInputStream::Encoding;
    const QString rows = QStringLiteral("IN\tVC\t.733\t.348\r\nVO\tVC\t.755\t.462");
    const QString texts[] = {
        rows,
        QStringLiteral("\r\n") + rows,  // an empty first line; the only line when one is read
        QStringLiteral("\n\n") + rows,
        QString::fromUtf16(u"\u039B\u03CC\u03B3\u03BF\u03C2\t\u0393\t.5\t.4\n") + rows,  // Greek
        QString::fromUtf16(u"\u5FC3\u7406\u5B66\t\u56E0\u5B50\u4E00\t.5\t.4\n") + rows,  // CJK
        QString::fromUtf16(u"\U0001F600\t\u0100\u3000\t.5\t.4\r") + rows,                // units with a zero byte
        QString::fromUtf16(u"\u010D\u010D\u010D\t\u010A\t.5\t.4\n") + rows,              // 0D and 0A bytes inside units
        // Long names of another script: most units lie beyond Latin-1. The
        // low byte of the ninth character, U+540D, is a CR: taken as single
        // bytes, the first line is 16 bytes without a zero byte or a tab.
        QString::fromUtf16(u"\u5FC3\u7406\u6D4B\u91CF\u5B66\u7814\u7A76\u6240\u540D\t\u56E0\u5B50\u7B2C\u4E00\u4E2A"
                           u"\t.733\t.348\r\n"
                           u"\u8BA4\u77E5\u80FD\u529B\u6D4B\u9A8C\u603B\u5206\u6570\t\u56E0\u5B50\u7B2C\u4E8C\u4E2A"
                           u"\t.755\t.462"),
        // U+4E0A, whose low byte is a line feed, begins names and stands inside one.
        QString::fromUtf16(u"\u4E0A\u6D77\t\u4E0A\u6D77\u7EC4\t.61\t.32\r\n"
                           u"\u6D77\u4E0A\t\u4E0A\u6D77\u7EC4\t.55\t.41\r\n"
                           u"\u4E0A\u5348\t\u4E0B\u5348\u7EC4\t.48\t.37\r\n"),
        // Gujarati letters (U+0A80..U+0AFF) each hold a byte 0A.
        QString::fromUtf16(u"\u0A97\u0AC1\u0A9C\u0AB0\u0ABE\u0AA4\t\u0A9C\u0AC2\u0AA5\t.61\t.32\r\n"
                           u"\u0AAD\u0ABE\u0AB7\u0ABE\t\u0A9C\u0AC2\u0AA5\t.55\t.41\r\n"),
        // A first name of characters that hold a byte 0A or 0D, before any
        // tab: taken as single bytes, the lines to be read are pieces of it,
        // which may hold a tab and a zero byte of the text.
        QString::fromUtf16(u"\u4E0A\u6D77\u4E0A\u6D77\u4E0A\tVC\t.733\t.348\r\n") + rows,
        QString::fromUtf16(u"\u5411\u4E0A\t\u4E0A\u6D77\u4E0A\t.733\t.348\r\n") + rows,
        QString::fromUtf16(u"\u0A95\u0ACD\u200D\u0AB7\tVC\t.733\t.348\r\n") + rows,  // with a zero-width joiner
        // Devanagari letters (U+0900..U+097F) hold a byte 09, and U+090A a
        // byte 0A: taken as single bytes, the lines are pieces of the first
        // name, each with a tab and no zero byte, but with control characters.
        QString::fromUtf16(u"\u0915\u090A\u0915\u090A\u0915\u090A\tVC\t.733\t.348\r\n") + rows,
        QStringLiteral("\r\n\r\n\r\n"),  // nothing but line ends
        // As UTF-16 LE, the first bytes are 00 0D: as BE, a CR.
        QString::fromUtf16(u"\u0D00\u0D15\tVC\t.733\t.348\r\n") + rows,
        // Taken as single bytes, the first line ends inside the second name,
        // a tab and zero bytes before it; the line as UTF-16 ends past the
        // first 64 KiB.
        QString::fromUtf16(u"IN\t\u4E0A\u6D77\t.733\t.") + QString(40000, QLatin1Char('8')) + QStringLiteral("\n") +
            rows,
    };
    // A title without a tab, or a line of spaces, whose units hold bytes 0A
    // and 0D (U+4E0A, U+040A, U+040D, Gujarati) or 09 (U+4E09, Devanagari),
    // with names of such characters. A title alone tells nothing: single
    // bytes with a NUL before each line end read as such a title too, so they
    // are read with at least one line of fields.
    const QString lf = rows.split(QStringLiteral("\r\n")).join(u'\n');
    const QString titled[] = {
        QString::fromUtf16(u"\u53CC\u56E0\u5B50\u6A21\u578B\u8F7D\u8377\r\n"
                           u"\u4E0A\u6D77\t\u4E0A\u6D77\u7EC4\t.61\t.32\r\n"
                           u"\u4E0D\u4E0A\t\u4E0A\u6D77\u7EC4\t.55\t.41\r\n"),
        QString::fromUtf16(u"\u040A\u0430\u0431\u040D\r\n\u040A\u0430\t\u040D\u0431\t.61\t.32\r\n") + rows,
        QString::fromUtf16(u"\u0A97\u0AC1\u0A9C\u0AB0\u0ABE\u0AA4\u0AC0\r\n"
                           u"\u0A97\u0AC1\u0A9C\u0AB0\u0ABE\u0AA4\t\u0A9C\u0AC2\u0AA5\t.61\t.32\r\n   \r\n") +
            rows,
        QString::fromUtf16(u"\u4E09\u56E0\u5B50\u6A21\u578B\n") + lf,
        // The one line of fields ends with the file.
        QString::fromUtf16(u"\u53CC\u56E0\u5B50\r\n\u4E0A\u6D77\t\u4E0A\u6D77\u7EC4\t.61\t.32"),
        QString::fromUtf16(u"\u0915\u093E\u0930\u0915 \u092D\u093E\u0930\n") + lf,
    };
    const auto check = [&folder](const QString& text, std::initializer_list<std::int64_t> counts) {
        const QString twin = folder.Write(QStringLiteral("utf8.txt"), text.toUtf8());
        for (const bool little : {true, false}) {
            const QString path = folder.Write(QStringLiteral("u16.txt"), Utf16(text, little, false));
            for (const std::int64_t count : counts) {
                SCOPED_TRACE(testing::Message()
                             << (little ? "LE, " : "BE, ") << count << " lines: " << text.left(12).toStdString());
                TextInputStream::Encoding encoding{};
                EXPECT_EQ(ReadLines(path, count, &encoding), ReadLines(twin, count));
                EXPECT_EQ(encoding, little ? Encoding::Utf16LE : Encoding::Utf16BE);
            }
        }
    };
    for (const QString& text : texts) check(text, {1, 3, TextInputStream::kAllLines});
    for (const QString& text : titled) check(text, {3, TextInputStream::kAllLines});

    struct Case {
        const char* what;
        QByteArray bytes;
        Encoding encoding;
        int nulLine;  // the first line holding a NUL, 0 for none
    };
    const Case singleBytes[] = {
        {"UTF-8 with a NUL", QByteArray("a\0b\nc\td\n", 8), Encoding::Utf8, 1},
        {"UTF-8 with a NUL before its line end", QByteArray("ab\0\ncd\0\n", 8), Encoding::Utf8, 1},
        {"Windows-1252 with a NUL", QByteArray("\xE9\0\t.5\n", 6), Encoding::Windows1252, 1},
        {"no NUL at all", QByteArray("IN\tVC\t.733\t.348\n"), Encoding::Utf8, 0},
        // Its last LF and the first zero byte make a whole UTF-16 LE line end.
        {"a zero-filled tail", QByteArray("IN\tVC\t.733\t.348\nVO\tVC\t.75\t.462\n") + QByteArray(4096, '\0'),
         Encoding::Utf8, 3},
        // Read as UTF-16 LE: "a", a line end and 2047 units U+0000.
        {"a NUL and a zero-filled tail", QByteArray("a\0\n", 3) + QByteArray(4096, '\0'), Encoding::Utf8, 1},
    };
    for (const Case& c : singleBytes) {
        TextInputStream::Encoding encoding{};
        const QStringList lines = ReadAll(folder.Write(QStringLiteral("bytes.txt"), c.bytes), &encoding);
        EXPECT_EQ(encoding, c.encoding) << c.what;
        // Each byte one character.
        EXPECT_EQ(lines.join(QLatin1Char('\n')).size(), c.bytes.size() - (c.bytes.endsWith('\n') ? 1 : 0)) << c.what;
        const auto nul =
            std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.contains(QChar(0)); });
        EXPECT_EQ(nul == lines.end() ? 0 : nul - lines.begin() + 1, c.nulLine) << c.what;
    }
}

// The lines to be read decide the encoding, whatever bytes follow them: a
// note in another encoding, stray units, a binary trailer, a zero-filled
// tail. Their own text is that of the file without those bytes.
TEST(TextInputStream, BytesAfterTheLinesToBeReadChangeNothing) {
    TempFolder folder;
    using Encoding = TextInputStream::Encoding;
    const QString latin = QString::fromUtf16(
        u"Gr\u00F6\u00DFe\tVC\t.733\t.348\r\n\u00C9cart\tVC\t.755\t.462\r\n"
        u"SI\tPR\t.752\t.394\r\n");
    const QString cjk = QString::fromUtf16(
        u"\u5FC3\u7406\u5B66\t\u56E0\u5B50\u4E00\t.733\t.348\r\n"
        u"\u8BA4\u77E5\u80FD\u529B\t\u56E0\u5B50\u4E00\t.755\t.462\r\n"
        u"\u8BB0\u5FC6\t\u56E0\u5B50\u4E8C\t.752\t.394\r\n");
    struct Base {
        const char* what;
        QByteArray bytes;  // three lines, the last one ended
        Encoding encoding;
    };
    const Base bases[] = {
        {"UTF-8", "IN\tVC\t.733\t.348\r\nVO\tVC\t.755\t.462\r\nSI\tPR\t.752\t.394\r\n", Encoding::Utf8},
        {"UTF-8 with Latin-1 names", latin.toUtf8(), Encoding::Utf8},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + latin.toUtf8(), Encoding::Utf8},
        {"Windows-1252", latin.toLatin1(), Encoding::Windows1252},
        {"UTF-16 LE with CJK names", Utf16(cjk, true, false), Encoding::Utf16LE},
        {"UTF-16 BE with CJK names", Utf16(cjk, false, false), Encoding::Utf16BE},
        // Refused at line 3 by the loadings reader, whatever follows.
        {"UTF-8 with a NUL in line 3", QByteArray("a\tX\t.5\t.4\nb\tY\t.6\t.3\nc\0\tX\t.7\t.2\n", 31), Encoding::Utf8},
        {"UTF-8 with a title and an empty line", "Bifactor loadings\r\n\r\nIN\tVC\t.733\t.348\r\n", Encoding::Utf8},
        {"UTF-8 with a form feed in line 2", "IN\tVC\t.733\t.348\r\nV\fO\tVC\t.755\t.462\r\nSI\tPR\t.752\t.394\r\n",
         Encoding::Utf8},
        {"UTF-16 BE with a title",
         Utf16(QString::fromUtf16(u"\u4E09\u56E0\u5B50\r\n") + cjk.section(u'\n', 0, 1), false, false),
         Encoding::Utf16BE},
    };
    const QByteArray tails[] = {
        Utf16(QStringLiteral("notes\r\n"), true, false),
        Utf16(QStringLiteral("notes\r\n"), false, false),
        QByteArray("n\0\n\0", 4),
        QByteArray("\0x\0", 3),
        QByteArray("\x01\0\x02\0\x03\0\n\0", 8),
        QByteArray(4096, '\0'),
        QByteArray(4097, '\0'),
        QString::fromUtf16(u"Notiz: gepr\u00FCft\n").toUtf8(),
        Utf16(QStringLiteral("checked:\tyes\r\n"), true, false),
        Utf16(QStringLiteral("checked:\tyes\r\n"), false, false),
        // The lines again in UTF-16, each byte order, either alignment.
        Utf16(QStringLiteral("x\tY\t.5\t.4\r\n").repeated(3), true, false),
        Utf16(QStringLiteral("x\tY\t.5\t.4\r\n").repeated(3), false, false),
        "\n" + Utf16(QStringLiteral("x\tY\t.5\t.4\r\n").repeated(3), true, false),
    };
    for (const Base& base : bases) {
        TextInputStream::Encoding encoding{};
        const QStringList alone = ReadLines(folder.Write(QStringLiteral("base.txt"), base.bytes), 3, &encoding);
        ASSERT_EQ(encoding, base.encoding) << base.what;
        ASSERT_EQ(alone.size(), 3) << base.what;
        for (const QByteArray& tail : tails) {
            SCOPED_TRACE(testing::Message() << base.what << ", then " << tail.left(16).toHex(' ').toStdString());
            EXPECT_EQ(ReadLines(folder.Write(QStringLiteral("tail.txt"), base.bytes + tail), 3, &encoding), alone);
            EXPECT_EQ(encoding, base.encoding);
        }
    }
}

// Read in another way, a file followed by UTF-16 lines of fields may hold its
// fields too, with no NUL: the tie goes to the reading whose lines end first.
TEST(TextInputStream, TheLinesThatEndFirstWinATieWithUtf16LinesAfterThem) {
    TempFolder folder;
    using Encoding = TextInputStream::Encoding;
    struct Base {
        const char* what;
        QByteArray bytes;
        Encoding encoding;
    };
    const Base bases[] = {
        {"UTF-8", "IN\tVC\t.733\t.348\nVO\tVC\t.755\t.462\nSI\tPR\t.752\t.394\n", Encoding::Utf8},
        {"Windows-1252", "\xC9\tVC\t.733\t.348\nVO\tVC\t.755\t.462\nSI\tPR\t.752\t.394\n", Encoding::Windows1252},
        {"UTF-16 LE",
         Utf16(QStringLiteral("IN\tVC\t.733\t.348\nVO\tVC\t.755\t.462\nSI\tPR\t.752\t.394\n"), true, false),
         Encoding::Utf16LE},
        {"UTF-16 BE",
         Utf16(QStringLiteral("IN\tVC\t.733\t.348\nVO\tVC\t.755\t.462\nSI\tPR\t.752\t.394\n"), false, false),
         Encoding::Utf16BE},
    };
    const QString rows = QStringLiteral("x\tY\t.5\t.4\r\n").repeated(3);
    for (const Base& base : bases) {
        const QStringList alone = ReadLines(folder.Write(QStringLiteral("base.txt"), base.bytes), 3);
        for (const bool little : {true, false}) {
            // With and without a byte before them, so that the units line up
            // with those of the base's bytes either way.
            for (const QByteArray& before : {QByteArray(), QByteArray("\n")}) {
                SCOPED_TRACE(testing::Message() << base.what << (little ? ", LE" : ", BE") << " after "
                                                << base.bytes.size() + before.size() << " bytes");
                TextInputStream::Encoding encoding{};
                const QString path =
                    folder.Write(QStringLiteral("tail.txt"), base.bytes + before + Utf16(rows, little, false));
                EXPECT_EQ(ReadLines(path, 3, &encoding), alone);
                EXPECT_EQ(encoding, base.encoding);
            }
        }
    }
}

// The encoding is the same however the reads cut the file, also where the
// readings are followed only as far as the choice may still change.
TEST(TextInputStream, TheChoiceIsTheSameWhereverTheReadsEnd) {
    TempFolder folder;
    using Encoding = TextInputStream::Encoding;
    struct Case {
        const char* what;
        QByteArray bytes;
        std::int64_t lines;
        Encoding encoding;
    };
    const QByteArray rows = "a\tX\t.5\t.4\nb\tY\t.6\t.3\nc\tX\t.7\t.2\n";
    const Case cases[] = {
        // No reading has a line of fields; as UTF-16 BE, a tab and a line
        // end follow a U+0000.
        {"zero bytes beside line ends", QByteArray("\xEC\xEF\0J\0\0\r\0\n\n\0\t\0\n\t\n", 16),
         TextInputStream::kAllLines, Encoding::Windows1252},
        {"a NUL in line 1, then UTF-16 LE rows",
         QByteArray("a\0b\tX\t.5\t.4\n", 12) + rows +
             Utf16(QStringLiteral("x\tY\t.5\t.4\r\n").repeated(3), true, false),
         4, Encoding::Utf8},
        {"UTF-16 BE with a title",
         Utf16(QString::fromUtf16(u"\u4E09\u56E0\u5B50\n") + QString::fromLatin1(rows), false, false), 3,
         Encoding::Utf16BE},
        // Lines of fields in single bytes and in UTF-16 BE, which end at the
        // same byte: the reading with fewer U+0000 (BE: 5, single bytes: 19).
        {"single bytes and UTF-16 BE ending together",
         "a\tb\t1\t2\n" +
             Utf16(QStringLiteral("x\tY\t1\t2\n") + QString(5, QChar(0)) + QStringLiteral("\n"), false, false),
         3, Encoding::Utf16BE},
        // Both UTF-16 readings hold a line of fields that ends with the file,
        // neither a U+0000: LE before BE.
        {"UTF-16 LE and BE ending together",
         Utf16(QStringLiteral("x\tY\t1\t2\t"), false, false) + Utf16(QStringLiteral("z\t1\t1\t2"), true, false), 2,
         Encoding::Utf16LE},
        // UTF-16 BE has its line of fields first, but single bytes end theirs
        // first.
        {"UTF-16 BE with a line of fields before single bytes",
         Utf16(QStringLiteral("x\tY\t1\t2\n"), false, false) + "a\tb\t1\t2\nzz", 2, Encoding::Utf8},
        {"UTF-16 LE, a line of fields past 64 KiB",
         Utf16(QString::fromUtf16(u"\u0915\u093E").repeated(20000) + QStringLiteral("\tX\t.5\t.4\n") +
                   QString::fromLatin1(rows),
               true, false),
         3, Encoding::Utf16LE},
    };
    for (const Case& c : cases) {
        const QString path = folder.Write(QStringLiteral("cut.txt"), c.bytes);
        for (const std::size_t block : {1, 2, 3, 4, 5, 6, 7, 0}) {
            SCOPED_TRACE(testing::Message() << c.what << ", reads of " << block << " bytes");
            const ReadBlockSize size(block);
            EXPECT_EQ(TextInputStream::Open(fw::FolderItem(path), c.lines)->DetectedEncoding(), c.encoding);
        }
    }
}

// The caller names the separator of the fields: a line holds its fields
// where it holds that separator.
TEST(TextInputStream, TheCallerNamesTheSeparator) {
    TempFolder folder;
    const QString text = QString::fromUtf16(
        u"\u4E0A\u6D77\u4E0A\u6D77\u4E0A,VC,.733,.348\r\n"
        u"VO,VC,.755,.462\r\nSI,PR,.752,.394\r\n");
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "LE" : "BE");
        const QString path = folder.Write(QStringLiteral("comma.txt"), Utf16(text, little, false));
        auto stream = TextInputStream::Open(fw::FolderItem(path), 3, u',');
        EXPECT_EQ(stream->DetectedEncoding(),
                  little ? TextInputStream::Encoding::Utf16LE : TextInputStream::Encoding::Utf16BE);
        EXPECT_EQ(stream->ReadLine(), QString::fromUtf16(u"\u4E0A\u6D77\u4E0A\u6D77\u4E0A,VC,.733,.348"));
    }
}

TEST(TextInputStream, ALineLongerThanTheBoundIsRefusedWithItsNumber) {
    TempFolder folder;
    const qsizetype bound = TextInputStream::kMaxLineLength;
    const QByteArray tooLong = "first\n" + QByteArray(bound + 1, 'x') + "\nlast\n";
    struct Case {
        const char* what;
        QByteArray bytes;
        std::int64_t lines;
        bool byOpen;  // Open refuses the file, not ReadLine
    };
    const Case cases[] = {
        {"found while deciding the encoding", tooLong, 3, true},
        {"found while deciding the encoding from every line", tooLong, TextInputStream::kAllLines, true},
        {"found while reading", tooLong, 1, false},
        {"UTF-16", Utf16(QString::fromLatin1(tooLong), true), 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.Write(QStringLiteral("huge.txt"), c.bytes);
        std::unique_ptr<TextInputStream> stream;
        try {
            stream = TextInputStream::Open(fw::FolderItem(path), c.lines);
            EXPECT_EQ(stream->ReadLine(), QStringLiteral("first"));
            stream->ReadLine();
            ADD_FAILURE() << "the long line was read";
        } catch (const fw::IOException& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("The file \"huge.txt\" could not be read: line 2 is longer than 16 MiB."));
            EXPECT_EQ(stream == nullptr, c.byOpen);
        }
    }
    // Single bytes have a line of fields, then one too long to be read;
    // UTF-16 LE ends its lines: they are read.
    const QString longField = QStringLiteral("x\tY\t1\t2\t") + QString(bound / 2 + 16, QLatin1Char('z'));
    auto after =
        TextInputStream::Open(fw::FolderItem(folder.Write(QStringLiteral("after.txt"),
                                                          "a\tb\t1\t2\n" + Utf16(longField + "\n", true, false))),
                              2);
    EXPECT_EQ(after->DetectedEncoding(), TextInputStream::Encoding::Utf16LE);
    EXPECT_TRUE(after->ReadLine().endsWith(longField));
    // A line of exactly the bound is read.
    auto stream = TextInputStream::Open(
        fw::FolderItem(folder.Write(QStringLiteral("edge.txt"), QByteArray(bound, 'x') + "\n")), 1);
    EXPECT_EQ(stream->ReadLine().size(), bound);
    // So is one of UTF-16 without a mark, twice as many bytes, none of them
    // a line end: taken as single bytes, it would be too long.
    const QString wide = QStringLiteral("a\t") + QString(bound - 2, QLatin1Char('x'));
    stream = TextInputStream::Open(
        fw::FolderItem(folder.Write(QStringLiteral("wide.txt"), Utf16(wide + QStringLiteral("\n"), true, false))), 1);
    EXPECT_EQ(stream->DetectedEncoding(), TextInputStream::Encoding::Utf16LE);
    EXPECT_TRUE(stream->ReadLine() == wide);
}

TEST(TextInputStream, LongLinesAndBinaryContent) {
    TempFolder folder;
    const QByteArray megabyte(1024 * 1024, 'm');
    const QStringList lines = ReadAll(folder.Write(QStringLiteral("long.txt"), megabyte + "\nnext"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), megabyte.size());
    EXPECT_EQ(lines[1], QStringLiteral("next"));

    QByteArray binary;
    for (int r = 0; r < 64; ++r) {
        for (int b = 0; b < 256; ++b) binary.append(static_cast<char>(b));
    }
    // Each pass over the 256 byte values holds one LF and one CR.
    EXPECT_EQ(ReadAll(folder.Write(QStringLiteral("binary.bin"), binary)).size(), 1 + 64 * 2);
}

TEST(TextInputStream, ReadingPastTheLastLineNamesTheFileAndItsLength) {
    TempFolder folder;
    struct Case {
        QByteArray bytes;
        int lines;
        const char* message;
    };
    const Case cases[] = {
        {"", 0, "The file \"short.txt\" has no lines; line 1 could not be read."},
        {"one\n", 1, "The file \"short.txt\" has only 1 line; line 2 could not be read."},
        {"1\n2\n3", 3, "The file \"short.txt\" has only 3 lines; line 4 could not be read."},
    };
    for (const auto& c : cases) {
        auto stream = TextInputStream::Open(fw::FolderItem(folder.Write(QStringLiteral("short.txt"), c.bytes)));
        for (int i = 0; i < c.lines; ++i) stream->ReadLine();
        try {
            stream->ReadLine();
            ADD_FAILURE() << "no exception after " << c.lines << " lines";
        } catch (const fw::IOException& e) {
            EXPECT_EQ(e.Message().toStdString(), c.message);
        }
        // It keeps saying so.
        EXPECT_THROW(stream->ReadLine(), fw::IOException);
    }
    // A name that holds a place marker of the message's own is shown as it is.
    auto stream = TextInputStream::Open(fw::FolderItem(folder.Write(QStringLiteral("data%1.txt"), "one\n")));
    stream->ReadLine();
    try {
        stream->ReadLine();
        ADD_FAILURE() << "no exception after the last line";
    } catch (const fw::IOException& e) {
        EXPECT_EQ(e.Message().toStdString(), "The file \"data%1.txt\" has only 1 line; line 2 could not be read.");
    }
}

TEST(TextInputStream, OpenFailuresNameTheFile) {
    TempFolder folder;
    try {
        TextInputStream::Open(fw::FolderItem(folder.Path(QStringLiteral("missing.txt"))));
        ADD_FAILURE() << "opened a missing file";
    } catch (const fw::IOException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"missing.txt\""))) << e.Message().toStdString();
        EXPECT_EQ(e.ErrorNumber(), ENOENT);
    }
    QDir().mkpath(folder.Path(QStringLiteral("folder.txt")));
    try {
        TextInputStream::Open(fw::FolderItem(folder.Path(QStringLiteral("folder.txt"))));
        ADD_FAILURE() << "opened a folder";
    } catch (const fw::IOException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"folder.txt\""))) << e.Message().toStdString();
        EXPECT_NE(e.ErrorNumber(), 0);
    }
}

// A socket cannot be opened at all, unlike a FIFO or a device; the message
// still says what it is.
TEST(TextInputStream, ASocketIsRefusedAsASocket) {
    TempFolder folder;
    const QByteArray path = QFile::encodeName(folder.Path(QStringLiteral("loadings.sock")));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(s, 0);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    try {
        TextInputStream::Open(fw::FolderItem(QFile::decodeName(path)));
        ADD_FAILURE() << "opened a socket";
    } catch (const fw::IOException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The file \"loadings.sock\" could not be opened: it is a socket, not a "
                                              "regular file."));
    }
    ::close(s);
}

TEST(TextInputStream, NothingCanBeReadAfterClose) {
    TempFolder folder;
    auto stream = TextInputStream::Open(fw::FolderItem(folder.Write(QStringLiteral("c.txt"), "a\nb\n")));
    EXPECT_EQ(stream->ReadLine(), QStringLiteral("a"));
    stream->Close();
    stream->Close();
    EXPECT_THROW(stream->ReadLine(), fw::IOException);
}

// ---------------------------------------------------------------------------

class TextOutputStreamTest : public ::testing::Test {
protected:
    void TearDown() override { fw::testseam::InjectOutputFault(fw::testseam::OutputFault::None); }

    fw::FolderItemPtr Item(const QString& name) const { return std::make_shared<fw::FolderItem>(folder.Path(name)); }

    TempFolder folder;
};

TEST_F(TextOutputStreamTest, WritesUtf8LinesWithCrLfOnlyOnClose) {
    const QString path = folder.Write(QStringLiteral("out.txt"), "earlier");
    auto stream = fw::TextOutputStream::Create(Item(QStringLiteral("out.txt")));
    stream->WriteLine(QString::fromUtf16(u"Gr\u00FC\u00DFe \U0001F600"));
    stream->WriteLine(QString());
    EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("earlier"));  // untouched until Close
    stream->Close();
    stream->Close();
    EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                       "e \xF0\x9F\x98\x80\r\n\r\n"));
    EXPECT_THROW(stream->WriteLine(QStringLiteral("late")), fw::IOException);
    EXPECT_EQ(folder.Entries(), QStringList{"out.txt"});
}

TEST_F(TextOutputStreamTest, AStreamDestroyedWithoutCloseLeavesTheTargetAlone) {
    const QString path = folder.Write(QStringLiteral("out.txt"), "earlier");
    {
        auto stream = fw::TextOutputStream::Create(Item(QStringLiteral("out.txt")));
        stream->WriteLine(QStringLiteral("new"));
    }
    EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("earlier"));
    EXPECT_EQ(folder.Entries(), QStringList{"out.txt"});
    {
        auto stream = fw::TextOutputStream::Create(Item(QStringLiteral("fresh.txt")));
        stream->WriteLine(QStringLiteral("new"));
    }
    EXPECT_EQ(folder.Entries(), QStringList{"out.txt"});
}

TEST_F(TextOutputStreamTest, FailuresNameTheFileAndKeepTheEarlierFile) {
    using fw::testseam::OutputFault;
    const auto expectNamed = [](const std::function<void()>& action) {
        try {
            action();
            ADD_FAILURE() << "no failure reported";
        } catch (const fw::IOException& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("\"out.txt\""))) << e.Message().toStdString();
        }
    };
    for (const OutputFault fault : {OutputFault::Write, OutputFault::Commit}) {
        SCOPED_TRACE(static_cast<int>(fault));
        const QString path = folder.Write(QStringLiteral("out.txt"), "earlier");
        auto stream = fw::TextOutputStream::Create(Item(QStringLiteral("out.txt")));
        stream->WriteLine(QStringLiteral("one"));
        fw::testseam::InjectOutputFault(fault);
        if (fault == OutputFault::Write) {
            expectNamed([&] { stream->WriteLine(QStringLiteral("two")); });
            // A stream whose write failed never commits what it has.
            expectNamed([&] { stream->WriteLine(QStringLiteral("three")); });
        } else {
            stream->WriteLine(QStringLiteral("two"));
        }
        expectNamed([&] { stream->Close(); });
        EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("earlier"));
        stream.reset();
        EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("earlier"));
        EXPECT_EQ(folder.Entries(), QStringList{"out.txt"});
    }
}

TEST_F(TextOutputStreamTest, CreateFailures) {
    fw::testseam::InjectOutputFault(fw::testseam::OutputFault::Create);
    EXPECT_THROW(fw::TextOutputStream::Create(Item(QStringLiteral("denied.txt"))), fw::IOException);
    EXPECT_TRUE(folder.Entries().isEmpty());
    try {
        fw::TextOutputStream::Create(Item(QStringLiteral("no-such-folder/out.txt")));
        ADD_FAILURE() << "created a file in a missing folder";
    } catch (const fw::IOException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"out.txt\""))) << e.Message().toStdString();
    }
    EXPECT_THROW(fw::TextOutputStream::Create(nullptr), fw::NilObjectException);
}

}  // namespace
