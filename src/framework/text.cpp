#include "text.h"

#include "exceptions.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace fw {

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Adds a decimal digit to a non-negative count, saturating instead of
// overflowing (an exponent may be written with any number of digits).
std::int64_t AddDigit(std::int64_t value, int digit) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    if (value > (kMax - digit) / 10) return kMax;
    return value * 10 + digit;
}

}  // namespace

double Val(const QString& text) {
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;

    bool negative = false;
    if (i < size && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }

    // The number is copied in the plain form that std::from_chars reads,
    // which never depends on the process locale.
    std::string digits;
    bool anyDigit = false;
    bool seenPoint = false;
    // Position of the first non-zero digit relative to the decimal point, so
    // that a value outside the double range can be told too large or too small.
    std::int64_t integerDigits = 0;   // significant digits before the point
    std::int64_t leadingFraction = 0; // zeros after the point before the first significant digit
    bool significant = false;
    for (; i < size; ++i) {
        const QChar c = text[i];
        if (IsDigit(c)) {
            anyDigit = true;
            digits.push_back(static_cast<char>(c.unicode()));
            if (c != QLatin1Char('0')) significant = true;
            if (!seenPoint) {
                if (significant) ++integerDigits;
            } else if (!significant) {
                ++leadingFraction;
            }
        } else if (!seenPoint && (c == QLatin1Char('.') || c == QLatin1Char(','))) {
            seenPoint = true;
            digits.push_back('.');
        } else {
            break;
        }
    }
    if (!anyDigit) return 0.0;

    std::int64_t exponent = 0;
    bool exponentNegative = false;
    if (i < size && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        bool expNeg = false;
        if (j < size && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) {
            expNeg = text[j] == QLatin1Char('-');
            ++j;
        }
        if (j < size && IsDigit(text[j])) {
            exponentNegative = expNeg;
            for (; j < size && IsDigit(text[j]); ++j) {
                exponent = AddDigit(exponent, text[j].unicode() - '0');
            }
            digits.push_back('e');
            if (exponentNegative) digits.push_back('-');
            digits += std::to_string(exponent);
        }
    }
    if (!significant) return negative ? -0.0 : 0.0;

    double value = 0.0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // The first significant digit stands for 10^(base + exponent); only a
        // positive power can overflow, only a negative one can underflow.
        const std::int64_t base = integerDigits > 0 ? integerDigits - 1 : -(leadingFraction + 1);
        const bool tooLarge = exponentNegative ? exponent < base : exponent > -base;
        value = tooLarge ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

QString NthField(const QString& text, const QString& separator, std::int64_t index) {
    if (index < 1 || separator.isEmpty()) return QString();
    qsizetype start = 0;
    for (std::int64_t field = 1; field < index; ++field) {
        const qsizetype next = text.indexOf(separator, start);
        if (next < 0) return QString();
        start = next + separator.size();
    }
    const qsizetype end = text.indexOf(separator, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

QString Left(const QString& text, std::int64_t count) {
    if (count <= 0) return QString();
    const qsizetype size = text.size();
    qsizetype i = 0;
    for (std::int64_t taken = 0; taken < count && i < size; ++taken) {
        if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            i += 2;
        } else {
            ++i;
        }
    }
    return i == size ? text : text.left(i);
}

std::int64_t Len(const QString& text) {
    std::int64_t count = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i, ++count) {
        if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) ++i;
    }
    return count;
}

QString Str(std::int64_t value) { return QString::number(value); }

QString Format(double value, const QString& pattern) {
    // Parse the pattern: [#|0]* "." 0+
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    bool valid = point >= 0 && point + 1 < pattern.size();
    bool leadingZero = false;
    for (qsizetype i = 0; valid && i < point; ++i) {
        if (pattern[i] == QLatin1Char('0')) {
            leadingZero = true;
        } else if (pattern[i] != QLatin1Char('#')) {
            valid = false;
        }
    }
    for (qsizetype i = point + 1; valid && i < pattern.size(); ++i) {
        if (pattern[i] != QLatin1Char('0')) valid = false;
    }
    if (!valid) {
        throw RuntimeException(QStringLiteral("The number format \"%1\" is not supported.").arg(pattern));
    }
    const int decimals = static_cast<int>(pattern.size() - point - 1);

    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");

    // std::to_chars with a fixed precision rounds the exact binary value
    // correctly; the largest double has 309 integer digits.
    std::array<char, 400> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    std::string_view digits(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));

    bool negative = false;
    if (!digits.empty() && digits.front() == '-') {
        negative = true;
        digits.remove_prefix(1);
    }
    if (digits.find_first_not_of("0.") == std::string_view::npos) negative = false;  // no "-.000"
    if (!leadingZero && digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.remove_prefix(1);

    QString text;
    text.reserve(static_cast<qsizetype>(digits.size()) + 1);
    if (negative) text += QLatin1Char('-');
    text += QLatin1String(digits.data(), static_cast<qsizetype>(digits.size()));
    return text;
}

QString Chr(std::uint32_t code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    const char32_t c = code;
    return QString::fromUcs4(&c, 1);
}

std::uint32_t Asc(const QString& text) {
    if (text.isEmpty()) return 0;
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(text[0], text[1]);
    }
    return text[0].unicode();
}

double Pow(double base, double exponent) { return std::pow(base, exponent); }

double Sqrt(double value) { return std::sqrt(value); }

}  // namespace fw
