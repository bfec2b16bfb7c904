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
    std::int64_t integerDigits = 0;    // significant digits before the point
    std::int64_t leadingFraction = 0;  // zeros after the point before the first significant digit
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
    // A one-character separator (the usual tab) is searched as a character.
    const auto find = [&](qsizetype from) {
        return separator.size() == 1 ? text.indexOf(separator[0], from) : text.indexOf(separator, from);
    };
    qsizetype start = 0;
    for (std::int64_t field = 1; field < index; ++field) {
        const qsizetype next = find(start);
        if (next < 0) return QString();
        start = next + separator.size();
    }
    const qsizetype end = find(start);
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

NumberPattern::NumberPattern(const QString& pattern) {
    // [#|0]* "." 0+
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    bool valid = point >= 0 && point + 1 < pattern.size();
    for (qsizetype i = 0; valid && i < point; ++i) {
        if (pattern[i] == QLatin1Char('0')) {
            leadingZero_ = true;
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
    decimals_ = static_cast<int>(pattern.size() - point - 1);
}

qsizetype NumberPattern::AppendTo(QString& out, double value) const {
    if (std::isnan(value)) {
        out += QLatin1String("NaN");
        return 3;
    }
    if (std::isinf(value)) {
        out += value > 0 ? QLatin1String("Inf") : QLatin1String("-Inf");
        return value > 0 ? 3 : 4;
    }
    if (decimals_ <= kMaxQuickDecimals) {
        const qsizetype length = AppendQuick(out, value);
        if (length > 0) return length;
    }
    // std::to_chars with a fixed precision rounds the exact binary value
    // correctly. Room for a spare first byte, the sign, the 309 integer digits
    // of the largest double, the point and every decimal place of the pattern.
    std::string buffer(static_cast<std::size_t>(decimals_) + 320, '\0');
    const auto result =
        std::to_chars(buffer.data() + 1, buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals_);
    if (result.ec != std::errc()) {
        throw RuntimeException(QStringLiteral("The number could not be formatted."));
    }
    char* begin = buffer.data() + 1;
    char* const end = result.ptr;

    bool negative = false;
    if (*begin == '-') {
        negative = true;
        ++begin;
    }
    if (std::string_view(begin, static_cast<std::size_t>(end - begin)).find_first_not_of("0.") ==
        std::string_view::npos) {
        negative = false;  // a value that rounds to zero has no sign
    }
    if (!leadingZero_ && end - begin > 1 && begin[0] == '0' && begin[1] == '.') ++begin;
    if (negative) *--begin = '-';
    const auto length = static_cast<qsizetype>(end - begin);
    out += QLatin1String(begin, length);
    return length;
}

qsizetype NumberPattern::AppendQuick(QString& out, double value) const {
    // The same correctly rounded text as the general path, found with integer
    // arithmetic for values of moderate size. value * 10^d is exactly p + e
    // (the fused multiply-add gives the rounding error of the product); p is
    // rounded to the nearest integer r, ties to even, and only a p that lies
    // exactly halfway needs e to tell which way the exact product lies.
    static constexpr double kScale[kMaxQuickDecimals + 1] = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6};
    const double scale = kScale[decimals_];
    const double p = value * scale;
    if (!(std::fabs(p) < 4503599627370496.0)) return 0;  // 2^52: beyond it p has no fraction bits
    const double e = std::fma(value, scale, -p);
    double r = std::nearbyint(p);
    const double d = p - r;  // exact
    if (d == 0.5 && e > 0.0) {
        r += 1.0;
    } else if (d == -0.5 && e < 0.0) {
        r -= 1.0;
    }
    auto units = static_cast<std::int64_t>(r);
    const bool negative = units < 0;  // zero has no sign
    if (negative) units = -units;

    std::int64_t power = 1;
    for (int i = 0; i < decimals_; ++i) power *= 10;
    const std::int64_t whole = units / power;
    std::int64_t fraction = units % power;

    std::array<char, 32> buffer{};
    char* const end = buffer.data() + buffer.size();
    char* begin = end;
    for (int i = 0; i < decimals_; ++i) {
        *--begin = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    *--begin = '.';
    if (whole > 0 || leadingZero_) {
        std::int64_t w = whole;
        do {
            *--begin = static_cast<char>('0' + w % 10);
            w /= 10;
        } while (w > 0);
    }
    if (negative) *--begin = '-';
    const auto length = static_cast<qsizetype>(end - begin);
    out += QLatin1String(begin, length);
    return length;
}

QString NumberPattern::Format(double value) const {
    QString text;
    AppendTo(text, value);
    return text;
}

QString Format(double value, const QString& pattern) { return NumberPattern(pattern).Format(value); }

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

double Pow(double base, double exponent) {
    // The square is exact in one rounding; it is by far the most frequent use.
    if (exponent == 2.0) return base * base;
    return std::pow(base, exponent);
}

double Sqrt(double value) { return std::sqrt(value); }

}  // namespace fw
