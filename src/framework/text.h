#pragma once

#include <QString>

#include <cstdint>

// Text and number services of the framework. Characters are Unicode code
// points throughout: a count of characters never splits a surrogate pair.
namespace fw {

// The number written at the start of the text: optional blanks (spaces or
// tabs), an optional sign, digits with at most one decimal separator ("." or
// ","), and an optional exponent ("e" or "E", optional sign, digits). Anything
// after the number is ignored. A text without a number at its start gives 0.
// Hexadecimal and the words "inf"/"nan" are not numbers. A value beyond the
// range of a double gives an infinity of its sign; one too small gives 0.
double Val(const QString& text);

// Field `index` (counted from 1) of the text split at `separator`. An index
// below 1, an index beyond the last field or an empty separator give "".
QString NthField(const QString& text, const QString& separator, std::int64_t index);

// The first `count` characters of the text, or the whole text when it is
// shorter; a count of 0 or less gives "".
QString Left(const QString& text, std::int64_t count);

// Number of characters (code points) in the text.
std::int64_t Len(const QString& text);

// An integer as decimal text ("-12", "0", "999").
QString Str(std::int64_t value);

// A number as text by a pattern. The pattern is an optional integer part of
// "#" and "0" characters (a "0" there asks for a leading zero), then "." and
// the decimal places as "0" characters, e.g. ".000" or "0.00". The value is
// rounded correctly to that many places (from its exact binary value, ties to
// even). Without a "0" before the point, a value between -1 and 1 has no
// leading zero (".537", "-.130"). A value that rounds to zero has no sign.
// NaN gives "NaN"; the infinities give "Inf" and "-Inf". A pattern of another
// form raises RuntimeException.
QString Format(double value, const QString& pattern);

// A number pattern of Format() read once, for writing many values by it
// without building a text for each.
class NumberPattern {
public:
    // Raises RuntimeException for a pattern that Format() does not take.
    explicit NumberPattern(const QString& pattern);

    QString Format(double value) const;
    // Appends the number text of the value to `out`; gives its length (all of
    // its characters are ASCII).
    qsizetype AppendTo(QString& out, double value) const;

private:
    static constexpr int kMaxQuickDecimals = 6;
    qsizetype AppendQuick(QString& out, double value) const;

    int decimals_ = 0;
    bool leadingZero_ = false;
};

// The one-character text of a Unicode code point; a value that is no code
// point (a surrogate or beyond U+10FFFF) gives U+FFFD.
QString Chr(std::uint32_t code);

// The code point of the first character of the text; 0 for an empty text.
std::uint32_t Asc(const QString& text);

// base raised to the power exponent (IEEE 754 double arithmetic).
double Pow(double base, double exponent);

// IEEE 754 square root; a negative argument gives NaN.
double Sqrt(double value);

}  // namespace fw
