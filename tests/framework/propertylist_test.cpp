/*
 * Tests the byte layout of a property list. Each entry is a name, one space byte, then a value
 * whose width comes from the name's declared type rather than from any separator.
 * PropertyListBuilder appends entries and checks them, Build yields a PropertyList whose Bytes are
 * compared byte for byte, and Read turns those bytes back into PropertyEntry values, which are
 * then compared as a whole. Name lookup ignores case and returns the declared spelling. Malformed
 * input and wrong builder calls must raise PropertyListException with a readable message. Every
 * read goes through ReadExact, so any read past the end is caught.
 */
#include "propertylist.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <type_traits>
#include <variant>
#include <vector>

using fw::Color;
using fw::PropertyEntry;
using fw::PropertyList;
using fw::PropertyListBuilder;
using fw::PropertyListException;
using fw::PropertyType;

namespace {

// Writes expected bytes the way a dump shows them: "a00f" gives the two bytes 0xa0, 0x0f.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Joins the parts in order. String literals convert to QByteArray, so names such as "Left " and
// Hex values can be mixed in one list.
QByteArray Bytes(std::initializer_list<QByteArray> parts) {
    QByteArray out;
    for (const QByteArray& p : parts) {
        out.append(p);
    }
    return out;
}

// Reads a list from a buffer of exactly its size (no trailing terminator), so
// that a read past the end is caught by the address sanitizer.
std::vector<PropertyEntry> ReadExact(const QByteArray& bytes) {
    // A vector copy gives a heap block of exactly the input size. QByteArray's own storage keeps a
    // zero byte after the data, which would hide a one-byte overread from the sanitizer.
    std::vector<char> exact(bytes.begin(), bytes.end());
    // An empty input becomes a null pointer with size zero, so reading an empty list touches no
    // memory at all.
    const char* data = exact.empty() ? nullptr : exact.data();
    // fromRawData wraps `exact` without copying, so the reader sees only those bytes. `exact`
    // outlives the wrapper because Read finishes and returns its entries by value before this
    // function returns.
    return PropertyList(QByteArray::fromRawData(data, static_cast<qsizetype>(exact.size()))).Read();
}

}  // namespace

// One entry per case: the bytes after the name's space, and what reading gives.
TEST(PropertyListFormat, ValueLayouts) {
    // storedName is the spelling written into the bytes. entry.name is what Read reports, which is
    // the declared spelling, so the two can differ in case, as in the MacProcID and Multiline
    // cases.
    struct Case {
        const char* what;
        std::function<void(PropertyListBuilder&)> write;
        QByteArray storedName;
        QByteArray valueBytes;
        PropertyEntry entry;
    };
    // The count written for this text is 3, because counts are in UTF-8 bytes and not characters.
    // The dump 03000000 cf8968 checks exactly that.
    const QString omega = QString::fromUtf8("\xcf\x89h");  // two characters, three bytes
    // Worked layouts: integers and 64-bit enumerations take 8 little-endian bytes, so 4000 =
    // 0x0fa0 is a0 0f followed by six zeros. kNoControlIndex is -2147483648 sign-extended to 64
    // bits, giving 00000080 ffffffff. 12.0f is 0x41400000, written 00 00 40 41. 1.0 as a double is
    // 0x3ff0000000000000. Booleans and 8-bit enumerations take one byte, and 200 reads back as
    // 200, not -56. The integer 32 starts with 0x20, the same byte as the separating space.
    const std::vector<Case> cases = {
        {"empty text",
         [](auto& b) { b.Text("Format", ""); },
         "Format",
         Hex("00000000"),
         {"Format", PropertyType::Text, QString()}},
        {"non-ASCII text counts bytes",
         [&](auto& b) { b.Text("Value", omega); },
         "Value",
         Hex("03000000cf8968"),
         {"Value", PropertyType::Text, omega}},
        {"Index of a lone control",
         [](auto& b) { b.Integer("Index", fw::kNoControlIndex); },
         "Index",
         Hex("00000080ffffffff"),
         {"Index", PropertyType::Integer, std::int64_t{-2147483648LL}}},
        {"minus one",
         [](auto& b) { b.Integer("Left", -1); },
         "Left",
         Hex("ffffffffffffffff"),
         {"Left", PropertyType::Integer, std::int64_t{-1}}},
        {"integer 32 looks like a space",
         [](auto& b) { b.Integer("Top", 32); },
         "Top",
         Hex("2000000000000000"),
         {"Top", PropertyType::Integer, std::int64_t{32}}},
        {"period",
         [](auto& b) { b.Integer("Period", 4000); },
         "Period",
         Hex("a00f000000000000"),
         {"Period", PropertyType::Integer, std::int64_t{4000}}},
        {"64-bit enumeration",
         [](auto& b) { b.Enum64("Type", 5); },
         "Type",
         Hex("0500000000000000"),
         {"Type", PropertyType::Enum64, std::int64_t{5}}},
        {"font size 12",
         [](auto& b) { b.Single("FontSize", 12.0f); },
         "FontSize",
         Hex("00004041"),
         {"FontSize", PropertyType::Single, 12.0f}},
        {"font size 10",
         [](auto& b) { b.Single("FontSize", 10.0f); },
         "FontSize",
         Hex("00002041"),
         {"FontSize", PropertyType::Single, 10.0f}},
        {"line spacing 1",
         [](auto& b) { b.Double("LineSpacing", 1.0); },
         "LineSpacing",
         Hex("000000000000f03f"),
         {"LineSpacing", PropertyType::Double, 1.0}},
        {"line height 0",
         [](auto& b) { b.Double("LineHeight", 0.0); },
         "LineHeight",
         Hex("0000000000000000"),
         {"LineHeight", PropertyType::Double, 0.0}},
        {"white",
         [](auto& b) { b.Colour("BackgroundColor", fw::kWhite); },
         "BackgroundColor",
         Hex("ffffff00"),
         {"BackgroundColor", PropertyType::Color, fw::kWhite}},
        {"colour byte order",
         [](auto& b) {
             // The four components are all different, so any reordering of them on the way out
             // would show in the expected dump 12 34 56 00.
             b.Colour("TextColor", Color{0x12, 0x34, 0x56, 0x00});
         },
         "TextColor",
         Hex("12345600"),
         {"TextColor", PropertyType::Color, Color{0x12, 0x34, 0x56, 0}}},
        {"true",
         [](auto& b) { b.Boolean("Visible", true); },
         "Visible",
         Hex("01"),
         {"Visible", PropertyType::Boolean, true}},
        {"false",
         [](auto& b) { b.Boolean("Enabled", false); },
         "Enabled",
         Hex("00"),
         {"Enabled", PropertyType::Boolean, false}},
        {"8-bit enumeration",
         [](auto& b) { b.Enum8("FontUnit", 200); },
         "FontUnit",
         Hex("c8"),
         {"FontUnit", PropertyType::Enum8, std::int64_t{200}}},
        {"stored spelling kept, declared name read",
         [](auto& b) { b.Integer("MacProcID", 0); },
         "MacProcID",
         Hex("0000000000000000"),
         {"MacProcId", PropertyType::Integer, std::int64_t{0}}},
        {"Multiline",
         [](auto& b) { b.Boolean("Multiline", true); },
         "Multiline",
         Hex("01"),
         {"MultiLine", PropertyType::Boolean, true}},
    };
    // Each case builds a one-entry list, checks its exact bytes, then reads them back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PropertyListBuilder b;
        // The generic lambdas in the table take `auto&`. Each one becomes a std::function over
        // PropertyListBuilder& when stored in the table.
        c.write(b);
        const PropertyList list = b.Build();
        // Both sides are compared as hex with spaces, so a failure prints a readable byte dump.
        // The value must end the list, with no terminator or trailing separator after it.
        EXPECT_EQ(list.Bytes().toHex(' '), (c.storedName + ' ' + c.valueBytes).toHex(' '));
        const auto entries = ReadExact(list.Bytes());
        // ASSERT rather than EXPECT, so that entries[0] is never touched when the reader returned
        // nothing.
        ASSERT_EQ(entries.size(), 1u);
        // Entry equality covers name, type and value, so this also checks that the declared
        // spelling comes back.
        EXPECT_EQ(entries[0], c.entry);
    }
}

// A reader that scanned for space bytes to find where a value ends would fail here. The first
// integer begins with 0x20, the text " a " holds two spaces and is found only through its count of
// 3, and the last integer is eight space bytes.
TEST(PropertyListFormat, SpaceBytesInsideValuesBelongToTheValues) {
    // 32 is a space byte; so are the spaces of a text. Neither ends a value.
    const QByteArray bytes =
        Bytes({"Left ", Hex("2000000000000000"), "Title ", Hex("03000000"), " a ", "Top ", Hex("2020202020202020")});
    // Three entries expected: Left, Title and Top, each sized by its declared type.
    const auto entries = ReadExact(bytes);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].AsInteger(), 32);
    EXPECT_EQ(entries[1].AsText(), " a ");
    // Eight 0x20 bytes read as one little-endian integer give 0x2020202020202020.
    EXPECT_EQ(entries[2].AsInteger(), 0x2020202020202020LL);
}

// A list has no end marker: its last value ends the bytes, and an empty buffer is a valid list
// with no entries.
TEST(PropertyListFormat, TimerListEndsExactlyAfterItsLastValue) {
    // Builder methods return the builder, so calls chain and Build can be called on the temporary.
    const PropertyList timer = PropertyListBuilder().Enum64("RunMode", 1).Integer("Period", 4000).Build();
    EXPECT_EQ(timer.Bytes(), Bytes({"RunMode ", Hex("0100000000000000"), "Period ", Hex("a00f000000000000")}));
    const auto entries = ReadExact(timer.Bytes());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (PropertyEntry{"RunMode", PropertyType::Enum64, std::int64_t{1}}));
    EXPECT_EQ(entries[1], (PropertyEntry{"Period", PropertyType::Integer, std::int64_t{4000}}));

    // Empty input yields zero entries rather than an exception.
    EXPECT_TRUE(ReadExact(QByteArray()).empty());
    // One byte more is the start of a name that never gets its space.
    EXPECT_THROW(ReadExact(timer.Bytes() + '\0'), PropertyListException);
}

// A name given twice yields two entries, in the order written; nothing is merged or dropped.
TEST(PropertyListFormat, RepeatedNameGivesTwoEntries) {
    const PropertyList list = PropertyListBuilder()
                                  .Boolean("DoubleBuffer", false)
                                  .Boolean("Transparent", true)
                                  .Boolean("Transparent", true)
                                  .Text("InitialParent", "")
                                  .Build();
    const auto entries = ReadExact(list.Bytes());
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1], (PropertyEntry{"Transparent", PropertyType::Boolean, true}));
    EXPECT_EQ(entries[2], (PropertyEntry{"Transparent", PropertyType::Boolean, true}));
    // Reaching InitialParent as the fourth entry shows the duplicates did not shift what follows.
    EXPECT_EQ(entries[3].name, "InitialParent");
}

// The text must be longer than 255 bytes, so that the count needs more than its low byte.
TEST(PropertyListFormat, LongTextIsReadWholeThroughItsCount) {
    // Longer than 255 bytes, with characters outside ASCII near both ends.
    QString help = QString::fromUtf8("\xcf\x89 ");
    // The loop stops once the UTF-8 form reaches 1000 bytes. One more line is about 53 bytes, so
    // the total stays far below 65536.
    while (help.toUtf8().size() < 1000) {
        help += QStringLiteral("Reliability of the general factor, line after line.\r\n");
    }
    // A multi-byte character at the very end checks that the last byte of the count-measured text
    // is not lost.
    help += QString::fromUtf8("\xc3\xa9");
    const QByteArray utf8 = help.toUtf8();
    const PropertyList list = PropertyListBuilder().Text("Value", help).Boolean("AllowTabs", true).Build();

    // Only the two low count bytes are built, and the upper two are expected to be zero. This
    // holds because the length stays under 65536.
    const quint32 n = static_cast<quint32>(utf8.size());
    const QByteArray count = Bytes({QByteArray(1, char(n & 0xff)), QByteArray(1, char((n >> 8) & 0xff)), Hex("0000")});
    // The count starts at offset 6, right after the six bytes of "Value ".
    EXPECT_EQ(list.Bytes().mid(6, 4), count);
    // There are more bytes than characters, so a count taken from QString::size would cut the text
    // short. The full read below would then fail.
    EXPECT_GT(utf8.size(), help.size());

    const auto entries = ReadExact(list.Bytes());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].AsText(), help);
    EXPECT_TRUE(entries[1].AsBoolean());
}

// LookupPropertyName returns the declared name and its type, or nothing for an unknown name. In
// the unknown cases, type is unused filler. A trailing space is not trimmed, and the British
// spelling of BackgroundColor is unknown. The Kelvin sign must not match, although Unicode case
// folding would turn it into the LockLeft of a known name. A Cyrillic look-alike letter must not
// match either.
TEST(PropertyNames, LookupIgnoresCaseAndGivesTheDeclaredName) {
    struct Case {
        const char16_t* stored;
        const char* declared;  // nullptr: unknown
        PropertyType type;
    };
    const Case cases[] = {
        {u"MacProcID", "MacProcId", PropertyType::Integer},
        {u"macprocid", "MacProcId", PropertyType::Integer},
        {u"Multiline", "MultiLine", PropertyType::Boolean},
        {u"MULTILINE", "MultiLine", PropertyType::Boolean},
        {u"fontsize", "FontSize", PropertyType::Single},
        {u"BackgroundColor", "BackgroundColor", PropertyType::Color},
        {u"FontUnit", "FontUnit", PropertyType::Enum8},
        {u"Bogus", nullptr, PropertyType::Text},
        {u"", nullptr, PropertyType::Text},
        {u"Name ", nullptr, PropertyType::Text},
        {u"BackgroundColour", nullptr, PropertyType::Text},
        {u"Loc\u212ALeft", nullptr, PropertyType::Text},  // Kelvin sign folds to 'k' in Unicode
        {u"N\u0430me", nullptr, PropertyType::Text},      // Cyrillic a
    };
    for (const Case& c : cases) {
        // The cases are char16_t literals so that the non-ASCII code points reach the lookup
        // unchanged.
        const QString stored = QString::fromUtf16(c.stored);
        SCOPED_TRACE(stored.toStdString());
        const auto found = fw::LookupPropertyName(stored);
        if (c.declared == nullptr) {
            EXPECT_FALSE(found.has_value());
        } else {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->first, QString::fromLatin1(c.declared));
            EXPECT_EQ(found->second, c.type);
        }
    }
}

// Each declared name must be unique ignoring case, so no two table rows can collide in a
// case-insensitive lookup. The per-type counts 12+14+5+1+2+2+1+38 add up to the 75 names.
TEST(PropertyNames, TableHoldsSeventyFiveDistinctNamesByType) {
    std::map<PropertyType, int> perType;
    QStringList seen;
    for (const fw::PropertyNameInfo& info : fw::KnownPropertyNames()) {
        const QString name = QString::fromLatin1(info.declaredName);
        // The check runs against the names seen so far, using a case-insensitive comparison, so
        // case-only duplicates are caught too.
        EXPECT_FALSE(seen.contains(name, Qt::CaseInsensitive)) << info.declaredName;
        seen << name;
        ++perType[info.type];
        // Looking up the all-caps form must return the row itself, with its declared spelling and
        // type.
        const auto found = fw::LookupPropertyName(name.toUpper());
        ASSERT_TRUE(found.has_value()) << info.declaredName;
        EXPECT_EQ(found->first, name);
        EXPECT_EQ(found->second, info.type);
    }
    EXPECT_EQ(seen.size(), 75);
    EXPECT_EQ(perType[PropertyType::Text], 12);
    EXPECT_EQ(perType[PropertyType::Integer], 14);
    EXPECT_EQ(perType[PropertyType::Enum64], 5);
    EXPECT_EQ(perType[PropertyType::Single], 1);
    EXPECT_EQ(perType[PropertyType::Double], 2);
    EXPECT_EQ(perType[PropertyType::Color], 2);
    EXPECT_EQ(perType[PropertyType::Enum8], 1);
    EXPECT_EQ(perType[PropertyType::Boolean], 38);
}

// Each message must start with "Malformed property list" and contain the given detail. Offsets are
// zero-based positions of the name. "Left " plus 8 value bytes puts Bogus at 13, and "Visible "
// plus 1 byte puts Enabled at 9. A leading space gives an empty name, reported as unknown.
// 0xffffffff is reported as the unsigned 4294967295 against the 3 bytes that remain. The last case
// is two bytes that do not form a valid UTF-8 sequence.
TEST(PropertyListMalformed, ClearExceptions) {
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* messagePart;
    };
    const std::vector<Case> cases = {
        {"unknown name", Bytes({"Left ", Hex("0100000000000000"), "Bogus ", Hex("00")}),
         "unknown property name \"Bogus\" at byte 13"},
        {"name without space at the end", Bytes({"Visible ", Hex("01"), "Enabled"}),
         "\"Enabled\" at byte 9 is not followed by a space"},
        {"space first", Bytes({" ", Hex("01")}), "unknown property name \"\""},
        {"integer cut short", Bytes({"Width ", Hex("3c000000")}), "needs 8 bytes, but only 4 remain"},
        {"enumeration cut short", Bytes({"Type ", Hex("05")}), "needs 8 bytes, but only 1 remain"},
        {"single cut short", Bytes({"FontSize ", Hex("000040")}), "needs 4 bytes, but only 3 remain"},
        {"double cut short", Bytes({"LineSpacing ", Hex("000000000000f0")}), "needs 8 bytes"},
        {"colour cut short", Bytes({"TextColor ", Hex("0000")}), "needs 4 bytes"},
        {"boolean missing", QByteArray("Bold "), "needs 1 bytes, but only 0 remain"},
        {"8-bit enumeration missing", QByteArray("FontUnit "), "needs 1 bytes"},
        {"text count cut short", Bytes({"Title ", Hex("0300")}), "needs 4 bytes, but only 2 remain"},
        {"text count beyond the end", Bytes({"Title ", Hex("05000000"), "abc"}), "counts 5 bytes, but only 3 remain"},
        {"text count near 4 GB", Bytes({"Title ", Hex("ffffffff"), "abc"}), "counts 4294967295 bytes"},
        {"boolean other than 0 or 1", Bytes({"Visible ", Hex("02")}), "is 2, not 0 or 1"},
        {"text not UTF-8", Bytes({"Value ", Hex("02000000c328")}), "not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The result is ignored; only whether the call throws matters. Any exception other
            // than PropertyListException escapes the catch and fails the test.
            ReadExact(c.bytes);
            ADD_FAILURE() << "no exception";
        } catch (const PropertyListException& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.messagePart))) << e.what();
            EXPECT_TRUE(e.Message().startsWith(QLatin1String("Malformed property list"))) << e.what();
        }
    }
}

// Compares every prefix of a real control's list against the entry boundaries found by rebuilding
// that list entry by entry.
TEST(PropertyListMalformed, EveryCutOfARealListIsReadOrRefused) {
    // Cutting a list anywhere gives either the entries before the cut (when the
    // cut falls on an entry boundary) or an exception; never a read past the end.
    const QByteArray full = PropertyListBuilder()
                                .ControlHead("StaticText2", 0, 479, 512, 33, false, false, false, false, 0, true)
                                .Text("Value", QString::fromUtf8("\xc2\xa9 the makers"))
                                .Single("FontSize", 11.0f)
                                .Enum8("FontUnit", 0)
                                .Colour("TextColor", Color{0xff, 0xff, 0xff, 0x00})
                                .Double("LineSpacing", 1.0)
                                .Enum64("TextAlignment", 2)
                                .Build()
                                .Bytes();
    // ControlHead writes 14 entries, as the last test lists, and six more follow, giving 20.
    const auto all = ReadExact(full);
    ASSERT_EQ(all.size(), 20u);

    // Entry boundaries, found by rebuilding the list one entry longer each time.
    std::vector<qsizetype> boundaries{0};
    {
        // One builder keeps growing, and Build is called after each entry. Each Build's size is
        // the end offset of that entry.
        PropertyListBuilder b;
        for (const PropertyEntry& e : all) {
            std::visit(
                [&](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    // The read entries carry declared names. Those differ from stored ones only in
                    // case, which keeps the length, so the rebuilt sizes still match.
                    const QByteArray n = e.name.toLatin1();
                    if constexpr (std::is_same_v<V, QString>) b.Text(n.constData(), v);
                    else if constexpr (std::is_same_v<V, float>) b.Single(n.constData(), v);
                    else if constexpr (std::is_same_v<V, double>) b.Double(n.constData(), v);
                    else if constexpr (std::is_same_v<V, Color>) b.Colour(n.constData(), v);
                    else if constexpr (std::is_same_v<V, bool>) b.Boolean(n.constData(), v);
                    else if (e.type == PropertyType::Enum8) b.Enum8(n.constData(), static_cast<std::uint8_t>(v));
                    else if (e.type == PropertyType::Enum64) b.Enum64(n.constData(), v);
                    else b.Integer(n.constData(), v);
                },
                e.value);
            boundaries.push_back(b.Build().Bytes().size());
        }
    }
    // The final rebuilt size matching the whole list shows the rebuild reproduced every entry's
    // width.
    ASSERT_EQ(boundaries.back(), full.size());

    // The cut runs from 0 to the full size inclusive; both ends are boundaries, giving 0 and 20
    // entries.
    for (qsizetype cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE(cut);
        const auto at = std::find(boundaries.begin(), boundaries.end(), cut);
        if (at != boundaries.end()) {
            // A boundary's index in the vector equals the number of whole entries before the cut.
            EXPECT_EQ(ReadExact(full.left(cut)).size(), static_cast<size_t>(at - boundaries.begin()));
        } else {
            EXPECT_THROW(ReadExact(full.left(cut)), PropertyListException);
        }
    }
}

// Each builder call checks the name and the declared type before writing. A refused call must
// leave the bytes as they were. The cases cover a misspelled name, a type mismatch in each
// direction, the British spelling, a null name and a trailing space.
TEST(PropertyListBuilderChecks, UnknownNameOrWrongTypeThrowsAndWritesNothing) {
    PropertyListBuilder b;
    b.Boolean("Visible", true);
    // A snapshot of the bytes so far; Build can be called again later on the same builder.
    const QByteArray before = b.Build().Bytes();

    EXPECT_THROW(b.Integer("Lefft", 1), PropertyListException);
    EXPECT_THROW(b.Integer("FontSize", 12), PropertyListException);  // declared single
    EXPECT_THROW(b.Integer("Type", 0), PropertyListException);       // declared 64-bit enumeration
    EXPECT_THROW(b.Enum64("Left", 0), PropertyListException);
    EXPECT_THROW(b.Double("FontSize", 12.0), PropertyListException);
    EXPECT_THROW(b.Enum8("TextAlignment", 2), PropertyListException);
    EXPECT_THROW(b.Text("Visible", "x"), PropertyListException);
    EXPECT_THROW(b.Colour("BackgroundColour", fw::kWhite), PropertyListException);
    EXPECT_THROW(b.Boolean(nullptr, true), PropertyListException);
    EXPECT_THROW(b.Text("Name ", "x"), PropertyListException);
    // After ten refused calls the builder's output is unchanged.
    EXPECT_EQ(b.Build().Bytes(), before);

    try {
        b.Integer("FontSize", 12);
        ADD_FAILURE() << "no exception";
    } catch (const PropertyListException& e) {
        // The exact wording names the declared type first, then the type that was asked for.
        EXPECT_EQ(e.Message(), "Property \"FontSize\" is declared single, not integer.");
    }
}

// Covers every value type plus the int64 extremes, which exercise all eight bytes and the sign.
// MacProcID and Multiline are stored as given and come back in their declared spelling.
TEST(PropertyListRoundTrip, BuilderOutputReadsBackAsWritten) {
    const PropertyList list = PropertyListBuilder()
                                  .Integer("Width", 690)
                                  .Integer("MaximumWidth", 32000)
                                  .Enum64("Type", 0)
                                  .Text("Title", "Lumivar")
                                  .Boolean("HasMaximizeButton", false)
                                  .Integer("MacProcID", 0)
                                  .Enum64("DefaultLocation", 2)
                                  .Colour("BackgroundColor", fw::kWhite)
                                  .Enum64("MacButtonStyle", 0)
                                  .Text("Caption", "Load Data")
                                  .Single("FontSize", 32.0f)
                                  .Double("LineHeight", 0.0)
                                  .Double("LineSpacing", 1.5)
                                  .Enum8("FontUnit", 3)
                                  .Boolean("Multiline", false)
                                  .Integer("Left", std::numeric_limits<std::int64_t>::min())
                                  .Integer("Top", std::numeric_limits<std::int64_t>::max())
                                  .Build();
    const std::vector<PropertyEntry> expected = {
        {"Width", PropertyType::Integer, std::int64_t{690}},
        {"MaximumWidth", PropertyType::Integer, std::int64_t{32000}},
        {"Type", PropertyType::Enum64, std::int64_t{0}},
        {"Title", PropertyType::Text, QString("Lumivar")},
        {"HasMaximizeButton", PropertyType::Boolean, false},
        {"MacProcId", PropertyType::Integer, std::int64_t{0}},
        {"DefaultLocation", PropertyType::Enum64, std::int64_t{2}},
        {"BackgroundColor", PropertyType::Color, fw::kWhite},
        {"MacButtonStyle", PropertyType::Enum64, std::int64_t{0}},
        {"Caption", PropertyType::Text, QString("Load Data")},
        {"FontSize", PropertyType::Single, 32.0f},
        {"LineHeight", PropertyType::Double, 0.0},
        {"LineSpacing", PropertyType::Double, 1.5},
        {"FontUnit", PropertyType::Enum8, std::int64_t{3}},
        {"MultiLine", PropertyType::Boolean, false},
        {"Left", PropertyType::Integer, std::numeric_limits<std::int64_t>::min()},
        {"Top", PropertyType::Integer, std::numeric_limits<std::int64_t>::max()},
    };
    EXPECT_EQ(ReadExact(list.Bytes()), expected);
}

// Accessors check the entry's type and throw on a mismatch. AsInteger accepts an 8-bit
// enumeration, but a single is not widened for AsDouble.
TEST(PropertyEntryAccess, TypedAccessorsRefuseOtherTypes) {
    const PropertyEntry unit{"FontUnit", PropertyType::Enum8, std::int64_t{0}};
    EXPECT_EQ(unit.AsInteger(), 0);
    EXPECT_THROW(unit.AsBoolean(), PropertyListException);

    const PropertyEntry size{"FontSize", PropertyType::Single, 12.0f};
    EXPECT_EQ(size.AsSingle(), 12.0f);
    EXPECT_THROW(size.AsDouble(), PropertyListException);
    EXPECT_THROW(size.AsInteger(), PropertyListException);

    const PropertyEntry title{"Title", PropertyType::Text, QString("Lumivar Info")};
    EXPECT_EQ(title.AsText(), "Lumivar Info");
    EXPECT_THROW(title.AsColor(), PropertyListException);
}

// Each field of a placement lands in the entry of its own name: a distinct
// value per field, so that two fields swapped on the way show.
TEST(PropertyListBuilderTest, PlacementFieldsLandInTheirOwnEntries) {
    // The placement is given as a struct with designated initializers. Each field has a distinct
    // value so that a swap between fields would show.
    const PropertyList list = PropertyListBuilder()
                                  .ControlHead("Fld", {.left = 1,
                                                       .top = 2,
                                                       .width = 3,
                                                       .height = 4,
                                                       .lockLeft = true,
                                                       .lockTop = false,
                                                       .lockRight = true,
                                                       .lockBottom = false,
                                                       .tabIndex = 7,
                                                       .tabStop = true})
                                  .Build();
    // The 14 entries come back in a fixed order. Index, TabPanelIndex and AllowAutoDeactivate take
    // values that this call does not set through its fields.
    const std::vector<PropertyEntry> expected = {
        {"Name", PropertyType::Text, QString("Fld")},
        {"Index", PropertyType::Integer, fw::kNoControlIndex},
        {"Left", PropertyType::Integer, std::int64_t{1}},
        {"Top", PropertyType::Integer, std::int64_t{2}},
        {"Width", PropertyType::Integer, std::int64_t{3}},
        {"Height", PropertyType::Integer, std::int64_t{4}},
        {"LockLeft", PropertyType::Boolean, true},
        {"LockTop", PropertyType::Boolean, false},
        {"LockRight", PropertyType::Boolean, true},
        {"LockBottom", PropertyType::Boolean, false},
        {"TabIndex", PropertyType::Integer, std::int64_t{7}},
        {"TabPanelIndex", PropertyType::Integer, std::int64_t{0}},
        {"TabStop", PropertyType::Boolean, true},
        {"AllowAutoDeactivate", PropertyType::Boolean, true},
    };
    EXPECT_EQ(ReadExact(list.Bytes()), expected);
}
