/*
 * Tests the framework's text helpers: Val reading a leading number, Format with fixed decimal
 * patterns, code-point-aware Left and Len, NthField, the small Str, Chr, Asc, Pow and Sqrt
 * helpers, and Date's short locale forms. Most tests walk a table of cases in a loop and stream
 * the input with each expectation, so one bad case names itself and does not hide the others.
 * Format is also checked against std::to_chars on many random values through ReferenceText, which
 * reshapes the library's text into Format's form.
 */
#include "text.h"
#include "date.h"
#include "exceptions.h"

#include <QLocale>

#include "testfiles.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

// The expected result of overflowing input; EXPECT_EQ can compare it exactly because an infinity
// equals itself.
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ValCase {
    const char16_t* text;
    double expected;
};

TEST(Val, ReadsTheNumberAtTheStartOfTheText) {
    // Val's rules: leading blanks and one sign are skipped, but no blank may follow the sign; the
    // first '.' or ',' is the decimal point and a second one ends the number. An exponent counts
    // only when digits follow it. Text without leading digits gives 0, overflow gives a signed
    // infinity and underflow gives 0. Mantissa and exponent are combined before the result is
    // judged, so "0.001e310" gives 1e307 rather than infinity.
    const ValCase cases[] = {
        {u"", 0.0},
        {u"abc", 0.0},
        {u".733", 0.733},
        {u"0,733", 0.733},  // decimal comma of spreadsheet exports
        {u"  -.5x", -0.5},  // leading blanks, sign, trailing junk
        {u"\t7", 7.0},
        {u"+3", 3.0},
        {u"3.9", 3.9},
        {u"1e3", 1000.0},
        {u"1E-2", 0.01},
        {u"2.5e+1", 25.0},
        {u"1e", 1.0},  // an exponent without digits is not part of the number
        {u"1e+", 1.0},
        {u"1.2.3", 1.2},
        {u"1,5,7", 1.5},
        {u"00012", 12.0},
        {u"12abc", 12.0},
        {u" 1 2", 1.0},
        {u"5.", 5.0},
        {u"-", 0.0},
        {u".", 0.0},
        {u"- 5", 0.0},
        {u"0x10", 0.0},  // no hexadecimal
        {u"inf", 0.0},   // no words
        {u"nan", 0.0},
        {u"-Infinity", 0.0},
        {u"\u0661\u0662", 0.0},  // digits of other scripts are not digits
        {u"9223372036854775808", 9223372036854775808.0},
        {u"1e400", kInf},
        {u"-1e400", -kInf},
        {u"1e99999999999999999999999", kInf},
        {u"1e-400", 0.0},
        {u"123e-400", 0.0},
        {u"0.00000000001e-320", 0.0},
        {u"1e-99999999999999999999999", 0.0},
        {u"0.001e310", 1e307},
        {u"1000e-310", 1e-307},
        {u"1e-310", 1e-310},  // subnormal
        {u"0e999999", 0.0},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // An exact comparison, so every result must be the correctly rounded double, not merely a
        // close one.
        EXPECT_EQ(fw::Val(text), c.expected) << text.toStdString();
    }
}

TEST(Val, ReadsAVeryLongNumber) {
    // A million-digit fraction must neither overflow nor drift; EXPECT_DOUBLE_EQ allows a few
    // units in the last place.
    const QString digits = QStringLiteral("0.") + QString(1'000'000, QLatin1Char('3'));
    EXPECT_DOUBLE_EQ(fw::Val(digits), 1.0 / 3.0);
    // 400 nines exceed the largest double, so the result is infinity.
    EXPECT_EQ(fw::Val(QString(400, QLatin1Char('9'))), kInf);
}

struct FormatCase {
    double value;
    const char* expected;
};

TEST(Format, ThreeDecimalsCorrectlyRoundedWithoutLeadingZero) {
    // With ".000", Format rounds the exact binary value to three decimals, drops the zero before
    // the point, drops the sign of an all-zero result, and names NaN and infinities. Decimal ties
    // that are not exact in binary go by which side the binary value lies on; 0.0625 is an exact
    // tie and goes to the even digit, giving .062.
    const FormatCase cases[] = {
        {0.537289, ".537"},
        {-0.13, "-.130"},
        {-0.1305, "-.131"},  // just above the tie in binary
        {1.0, "1.000"},
        {12.3456, "12.346"},
        {0.0, ".000"},
        {-0.0, ".000"},
        {-0.0004, ".000"},  // rounds to zero: no sign
        {0.0005, ".001"},   // binary value lies just above the tie
        {1.0005, "1.000"},  // binary value lies just below the tie
        {2.0005, "2.001"},
        {0.9995, "1.000"},
        {-0.9995, "-1.000"},
        {0.0625, ".062"},  // an exact tie goes to even
        {0.999, ".999"},
        {1e20, "100000000000000000000.000"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {kInf, "Inf"},
        {-kInf, "-Inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fw::Format(c.value, QStringLiteral(".000")).toStdString(), c.expected) << c.value;
    }
    // The largest double has 309 integer digits; with the point and three decimals that makes 313
    // characters.
    EXPECT_EQ(fw::Format(std::numeric_limits<double>::max(), QStringLiteral(".000")).size(), 309 + 4);
}

// The number text that std::to_chars gives (it rounds the exact binary value),
// without the leading zero and without the sign of a zero.
std::string ReferenceText(double value, int decimals) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    // Strips the sign, removes a "0" before the point, and restores the sign only if a non-zero
    // digit remains. For example, -0.0004 with 3 decimals gives "-0.000", then ".000", with no
    // sign.
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    if (text.size() > 1 && text[0] == '0' && text[1] == '.') text.erase(0, 1);
    if (negative && text.find_first_not_of("0.") != std::string::npos) text.insert(0, "-");
    return text;
}

TEST(Format, AgreesWithExactRoundingOnManyValues) {
    // A fixed seed keeps every run, and any failure, reproducible.
    std::mt19937_64 random(20260314);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<std::int64_t> units(-5'000'000'000'000, 5'000'000'000'000);
    std::uniform_int_distribution<int> exponent(-12, 16);
    const std::pair<QString, int> patterns[] = {
        {QStringLiteral(".000"), 3}, {QStringLiteral(".0"), 1}, {QStringLiteral("#.000000"), 6}};
    for (const auto& [pattern, decimals] : patterns) {
        const double scale = std::pow(10.0, decimals);
        for (int i = 0; i < 20000; ++i) {
            // Values near halfway between two results, and values of any size.
            const double tie = (static_cast<double>(units(random) % 100'000'000) + 0.5) / scale;
            // Adds the neighbouring double toward zero and the one toward +1e300, plus a random
            // value of magnitude 1e-12 to 1e16.
            const double near[] = {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300),
                                   unit(random) * std::pow(10.0, exponent(random))};
            for (const double x : near) {
                // The test runs up to 240,000 checks, so ASSERT_EQ stops at the first mismatch
                // instead of reporting thousands of failures.
                ASSERT_EQ(fw::Format(x, pattern).toStdString(), ReferenceText(x, decimals))
                    << pattern.toStdString() << " " << x;
            }
        }
    }
}

// A pattern is an optional '0' or '#' before the point, followed by zeros that set the decimal
// count. '0' keeps the leading zero and '#' drops it. No point, any other character, or an empty
// pattern throws RuntimeException.
TEST(Format, OtherPatternsOfTheSameForm) {
    EXPECT_EQ(fw::Format(0.5, QStringLiteral("0.00")), QStringLiteral("0.50"));
    EXPECT_EQ(fw::Format(-0.5, QStringLiteral("#.0")), QStringLiteral("-.5"));
    // Patterns with many decimal places give every one of them.
    const QString zeros400 = QString(400, QLatin1Char('0'));
    // 0.5 is exact in binary, so all 400 places are written: ".5" followed by 399 zeros.
    EXPECT_EQ(fw::Format(0.5, QLatin1Char('.') + zeros400), QStringLiteral(".5") + QString(399, QLatin1Char('0')));
    const QString largest = fw::Format(-std::numeric_limits<double>::max(), QLatin1Char('.') + zeros400);
    // Sign, 309 integer digits, the point and 400 decimals: 711 characters.
    EXPECT_EQ(largest.size(), 1 + 309 + 1 + 400);
    EXPECT_TRUE(largest.startsWith(QStringLiteral("-17976931348623157"))) << largest.left(20).toStdString();
    EXPECT_TRUE(largest.endsWith(QLatin1Char('.') + zeros400));
    EXPECT_THROW(fw::Format(1.0, QStringLiteral("000")), fw::RuntimeException);
    EXPECT_THROW(fw::Format(1.0, QStringLiteral(".00x")), fw::RuntimeException);
    EXPECT_THROW(fw::Format(1.0, QString()), fw::RuntimeException);
}

// Left counts code points, so a surrogate pair is one character and is never split. A count of
// zero or less gives an empty string, and a count past the end gives the whole text. For example,
// "1234567", a pair, then "9" with count 8 gives the seven digits and the pair, which is nine
// UTF-16 units.
TEST(Left, CountsCodePointsAndNeverSplitsAPair) {
    const QString smile = QString::fromUtf16(u"\U0001F600");  // one code point, two UTF-16 units
    struct Case {
        QString text;
        std::int64_t count;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("ABCDEFGHIJ"), 8, QStringLiteral("ABCDEFGH")},
        {QStringLiteral("ABC"), 8, QStringLiteral("ABC")},
        {QStringLiteral("ABC"), 0, QString()},
        {QStringLiteral("ABC"), -1, QString()},
        {QString(), 3, QString()},
        {smile + smile + QStringLiteral("x"), 2, smile + smile},
        {QStringLiteral("1234567") + smile + QStringLiteral("9"), 8, QStringLiteral("1234567") + smile},
        {QString::fromUtf16(u"Gr\u00FC\u00DFe-Faktor"), 8, QString::fromUtf16(u"Gr\u00FC\u00DFe-Fa")},
        // A lone surrogate counts as one character of its own.
        {QString(QChar(0xD800)) + QStringLiteral("ab"), 2, QString(QChar(0xD800)) + QStringLiteral("a")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fw::Left(c.text, c.count), c.expected) << c.text.toStdString() << " " << c.count;
    }
    // Len counts the same way: three characters from four UTF-16 units.
    EXPECT_EQ(fw::Len(smile + QStringLiteral("ab")), 3);
}

// Fields are numbered from 1. Field 0, a field past the last, and an empty field between adjacent
// separators are all empty. Separators may be several characters long. Text without a separator is
// field 1, but an empty separator yields nothing.
TEST(NthField, SplitsAtTheSeparator) {
    const QString tab = fw::Chr(9);
    const QString line = QStringLiteral("IN\tVC\t.733\t.348\textra");
    EXPECT_EQ(fw::NthField(line, tab, 1), QStringLiteral("IN"));
    EXPECT_EQ(fw::NthField(line, tab, 4), QStringLiteral(".348"));
    EXPECT_EQ(fw::NthField(line, tab, 5), QStringLiteral("extra"));
    EXPECT_EQ(fw::NthField(line, tab, 6), QString());
    EXPECT_EQ(fw::NthField(line, tab, 0), QString());
    EXPECT_EQ(fw::NthField(QStringLiteral("a\t\tb"), tab, 2), QString());
    EXPECT_EQ(fw::NthField(QStringLiteral("a\t\tb"), tab, 3), QStringLiteral("b"));
    EXPECT_EQ(fw::NthField(QStringLiteral(" a \t"), tab, 1), QStringLiteral(" a "));  // nothing trimmed
    EXPECT_EQ(fw::NthField(QStringLiteral("abc"), tab, 1), QStringLiteral("abc"));
    EXPECT_EQ(fw::NthField(QStringLiteral("a::b"), QStringLiteral("::"), 2), QStringLiteral("b"));
    EXPECT_EQ(fw::NthField(QStringLiteral("abc"), QString(), 1), QString());
}

// Chr maps a code point to its text. A surrogate value, or one above the Unicode range, gives the
// replacement character. Asc returns the first code point, or 0 for empty text.
TEST(Str, ChrAscPowSqrt) {
    EXPECT_EQ(fw::Str(0), QStringLiteral("0"));
    EXPECT_EQ(fw::Str(-12), QStringLiteral("-12"));
    EXPECT_EQ(fw::Str(100), QStringLiteral("100"));
    EXPECT_EQ(fw::Chr(13) + fw::Chr(10), QStringLiteral("\r\n"));
    EXPECT_EQ(fw::Chr(0x1F600), QString::fromUtf16(u"\U0001F600"));
    EXPECT_EQ(fw::Chr(0xD800), QString(QChar(QChar::ReplacementCharacter)));
    EXPECT_EQ(fw::Chr(0x110000), QString(QChar(QChar::ReplacementCharacter)));
    EXPECT_EQ(fw::Asc(QStringLiteral("A")), 65u);
    EXPECT_EQ(fw::Asc(QString::fromUtf16(u"\U0001F600")), 0x1F600u);
    EXPECT_EQ(fw::Asc(QString()), 0u);
    EXPECT_EQ(fw::Pow(0.733, 2.0), 0.733 * 0.733);
    EXPECT_EQ(fw::Sqrt(0.25), 0.5);
    EXPECT_TRUE(std::isnan(fw::Sqrt(-1.0)));
}

// Expected texts come from QLocale::system(), so the test holds under any locale. A default Date
// takes the current moment, and the five-second window allows for a slow run.
TEST(Date, ShortFormsOfTheSystemLocale) {
    const QDateTime moment(QDate(2026, 3, 14), QTime(9, 5, 30));
    const fw::Date date(moment);
    EXPECT_EQ(date.ShortDate(), QLocale::system().toString(moment.date(), QLocale::ShortFormat));
    EXPECT_EQ(date.ShortTime(), QLocale::system().toString(moment.time(), QLocale::ShortFormat));
    EXPECT_FALSE(date.ShortDate().isEmpty());
    const fw::Date now;
    EXPECT_LE(std::abs(now.Moment().secsTo(QDateTime::currentDateTime())), 5);
}

}  // namespace
