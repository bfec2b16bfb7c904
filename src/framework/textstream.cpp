#include "textstream.h"

#include "exceptions.h"
#include "fileinfo_p.h"
#include "safefile.h"
#include "testseam.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <optional>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fw {

namespace {

constexpr qint64 kChunkSize = 64 * 1024;

// The bytes read at a time once the encoding is known; tests make it small.
qint64 g_readBlockSize = kChunkSize;

// Checks UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing beyond
// U+10FFFF) across any number of chunks.
class Utf8Validator {
public:
    void Feed(const unsigned char* data, qsizetype size) {
        for (qsizetype i = 0; i < size && valid_; ++i) {
            const unsigned char b = data[i];
            if (remaining_ == 0) {
                if (b < 0x80) continue;
                if (b >= 0xC2 && b <= 0xDF) {
                    remaining_ = 1;
                } else if (b >= 0xE0 && b <= 0xEF) {
                    remaining_ = 2;
                    low_ = b == 0xE0 ? 0xA0 : 0x80;
                    high_ = b == 0xED ? 0x9F : 0xBF;
                    continue;
                } else if (b >= 0xF0 && b <= 0xF4) {
                    remaining_ = 3;
                    low_ = b == 0xF0 ? 0x90 : 0x80;
                    high_ = b == 0xF4 ? 0x8F : 0xBF;
                    continue;
                } else {
                    valid_ = false;
                }
                low_ = 0x80;
                high_ = 0xBF;
            } else {
                if (b < low_ || b > high_) {
                    valid_ = false;
                } else {
                    --remaining_;
                    low_ = 0x80;
                    high_ = 0xBF;
                }
            }
        }
    }
    bool Valid() const { return valid_ && remaining_ == 0; }
    bool Failed() const { return !valid_; }

private:
    int remaining_ = 0;
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
    bool valid_ = true;
};

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves
// undefined map to the control characters of the same value.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Index where an incomplete UTF-8 sequence at the end of the bytes starts, or
// size when they end on a character boundary.
qsizetype Utf8CompletePrefix(const char* data, qsizetype size) {
    for (qsizetype k = 1; k <= 3 && k <= size; ++k) {
        const auto b = static_cast<unsigned char>(data[size - k]);
        if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back
        if (b >= 0xC0) {
            const qsizetype length = b >= 0xF0 ? 4 : (b >= 0xE0 ? 3 : 2);
            if (length > k) return size - k;
        }
        break;
    }
    return size;
}

// A field that must be a number, as far as it has been read: spaces, a sign,
// digits with at most one point or comma among them, an exponent (e or E, a
// sign, digits), spaces. Bad once it can no longer be one.
enum class NumberState : unsigned char {
    Start,
    Sign,
    Whole,     // digits, no point yet
    Point,     // a point or a comma, no digit yet
    Fraction,  // digits and a point
    Exponent,
    ExponentSign,
    ExponentDigits,
    After,  // spaces after the number
    Bad
};

NumberState NextNumberState(NumberState state, char16_t c) {
    const bool digit = c >= u'0' && c <= u'9';
    const bool space = c == u' ';
    const bool sign = c == u'+' || c == u'-';
    const bool point = c == u'.' || c == u',';
    const bool exponent = c == u'e' || c == u'E';
    using S = NumberState;
    switch (state) {
    case S::Start:
        if (space) return S::Start;
        if (sign) return S::Sign;
        return digit ? S::Whole : point ? S::Point : S::Bad;
    case S::Sign: return digit ? S::Whole : point ? S::Point : S::Bad;
    case S::Whole: return digit ? S::Whole : point ? S::Fraction : exponent ? S::Exponent : space ? S::After : S::Bad;
    case S::Point: return digit ? S::Fraction : S::Bad;
    case S::Fraction: return digit ? S::Fraction : exponent ? S::Exponent : space ? S::After : S::Bad;
    case S::Exponent: return sign ? S::ExponentSign : digit ? S::ExponentDigits : S::Bad;
    case S::ExponentSign: return digit ? S::ExponentDigits : S::Bad;
    case S::ExponentDigits: return digit ? S::ExponentDigits : space ? S::After : S::Bad;
    case S::After: return space ? S::After : S::Bad;
    case S::Bad: break;
    }
    return S::Bad;
}

bool IsNumber(NumberState state) {
    return state == NumberState::Whole || state == NumberState::Fraction || state == NumberState::ExponentDigits ||
           state == NumberState::After;
}

// One way of taking the bytes of a file without a byte-order mark: as
// single bytes, or as UTF-16 units of one byte order. It splits the units
// into lines as the reader does (CR LF, LF or CR) and records, of the lines
// to be read, what the choice of encoding rests on: how many of them are
// records of the caller's shape, where in the file they end, how many units
// U+0000 they hold and, as UTF-16, whether they read as text: a character
// of one byte (U+0001..U+00FF: tabs, digits, points, Latin letters) or
// nothing but line ends, and each byte 0A or 0D in a line end.
class Reading {
public:
    enum class Unit { Byte, Utf16LE, Utf16BE };

    Reading(Unit unit, std::int64_t lines, const RecordShape& shape) : unit_(unit), lines_(lines), shape_(shape) {}

    void Feed(const unsigned char* data, qsizetype size) {
        qsizetype i = 0;
        if (unit_ == Unit::Byte) {
            while (i < size && !Finished()) {
                const qsizetype plain = PlainRun(data + i, size - i, 1);
                if (plain > 0) {
                    TakePlain(data + i, plain, 1);
                    i += plain;
                } else {
                    Take(data[i++]);
                }
            }
            return;
        }
        if (odd_ && size > 0 && !Finished()) {
            Take(Pair(*odd_, data[0]));
            odd_.reset();
            i = 1;
        }
        while (i + 1 < size && !Finished()) {
            const qsizetype plain = PlainRun(data + i, (size - i) / 2, 2);
            if (plain > 0) {
                TakePlain(data + i, plain, 2);
                i += 2 * plain;
            } else {
                Take(Pair(data[i], data[i + 1]));
                i += 2;
            }
        }
        if (i < size && !Finished()) odd_ = data[i];
    }

    // The file has ended: its last line ends with it, and so do the lines
    // to be read.
    void End() {
        if (Finished()) return;
        if (odd_) Take(QChar::ReplacementCharacter);  // a last byte of half a unit
        odd_.reset();
        if (line_.content) EndLine();
        ended_ = true;
    }

    // The lines to be read have ended, or one of them is too long to be read
    // this way: more of the file changes nothing.
    bool Finished() const { return ended_ || tooLong_; }

    // How many of the lines to be read are records.
    std::int64_t Records() const { return records_; }

    // Where the lines to be read end in the file: the bytes that hold them,
    // once they have ended; the largest offset until then, and for good
    // where one of them is too long.
    qint64 Span() const { return ended_ ? bytes_ : std::numeric_limits<qint64>::max(); }
    bool Ended() const { return ended_; }

    // The bytes taken so far.
    qint64 Taken() const { return bytes_; }

    // The line, counted from 1, that is too long to be read this way; 0 for
    // none.
    std::int64_t TooLongLine() const { return tooLong_ ? linesEnded_ + 1 : 0; }

    qsizetype Nuls() const { return nuls_; }

    // UTF-16 whose lines, without records, still read as text: a character
    // of one byte, or only line ends; no U+0000; and every byte 0A or 0D in
    // a line end.
    bool ReadsAsText() const {
        const bool onlyLineEnds = lineEnds_ > 0 && contentLines_ == 0 && !line_.content;
        return unit_ != Unit::Byte && (text_ || onlyLineEnds) && nuls_ == 0 && !endByteInside_;
    }

    Unit Kind() const { return unit_; }

private:
    struct Line {
        bool content = false;  // more than a line end
        bool spoilt = false;   // no record, whatever follows
        int field = 1;         // the field the units go to, from 1
        bool fieldContent = false;
        NumberState number = NumberState::Start;
        qsizetype length = 0;
    };

    char16_t Pair(unsigned char first, unsigned char second) const {
        return unit_ == Unit::Utf16LE ? static_cast<char16_t>(first | (second << 8))
                                      : static_cast<char16_t>((first << 8) | second);
    }

    bool NumberField(int field) const { return field <= 64 && (shape_.numbers >> (field - 1) & 1U) != 0; }

    // The field in hand is over: it must hold something, and a number where
    // the shape wants one.
    void EndField() {
        if (line_.field > shape_.fields) return;
        if (!line_.fieldContent || (NumberField(line_.field) && !IsNumber(line_.number))) line_.spoilt = true;
    }

    // How many of the units that start at `data` change nothing but the
    // length of the line (see Take): no line end, no U+0000, no separator,
    // nothing a number field in hand must look at, and, as UTF-16, nothing
    // that tells yet whether the lines read as text. A number field takes
    // only spaces this way, which leave it as one space leaves it.
    qsizetype PlainRun(const unsigned char* data, qsizetype units, int width) const {
        const bool number = !line_.spoilt && line_.field <= shape_.fields && NumberField(line_.field);
        const auto plain = [&](char16_t unit) {
            if (number) return unit == u' ' && (text_ || unit_ == Unit::Byte);
            if (unit == 0) return line_.spoilt && unit_ == Unit::Byte;  // counted by TakePlain
            if (unit == u'\n' || unit == u'\r' || unit == shape_.separator) return false;
            if (unit_ == Unit::Byte) return true;
            const auto endByte = [](unsigned b) { return b == '\n' || b == '\r'; };
            if (!endByteInside_ && (endByte(unit & 0xFFu) || endByte(unit >> 8))) return false;
            return text_ || unit > 0xFF;
        };
        qsizetype n = 0;
        if (width == 1) {
            while (n < units && plain(data[n])) ++n;
        } else {
            while (n < units && plain(Pair(data[2 * n], data[2 * n + 1]))) ++n;
        }
        return n;
    }

    // Takes the `units` units at `data` that PlainRun found plain.
    void TakePlain(const unsigned char* data, qsizetype units, int width) {
        if (line_.spoilt && width == 1) nuls_ += std::count(data, data + units, 0);
        bytes_ += units * width;
        afterCr_ = false;
        line_.content = true;
        line_.fieldContent = true;
        if (!line_.spoilt && NumberField(line_.field)) line_.number = NextNumberState(line_.number, u' ');
        line_.length += units;
        if (line_.length > TextInputStream::kMaxLineLength) tooLong_ = true;
    }

    void Take(char16_t unit) {
        bytes_ += unit_ == Unit::Byte ? 1 : 2;
        if (unit == u'\n' && afterCr_) {
            afterCr_ = false;  // the LF of a CR LF: that line has ended
            return;
        }
        if (unit == u'\n' || unit == u'\r') {
            afterCr_ = unit == u'\r';
            ++lineEnds_;
            EndLine();
            return;
        }
        afterCr_ = false;
        const auto endByte = [](unsigned b) { return b == '\n' || b == '\r'; };
        if (endByte(unit & 0xFFu) || endByte(unit >> 8)) endByteInside_ = true;
        line_.content = true;
        if (unit == 0) {
            ++nuls_;
            line_.spoilt = true;
        } else if (unit <= 0xFF) {
            text_ = true;
        }
        if (++line_.length > TextInputStream::kMaxLineLength) tooLong_ = true;
        if (line_.spoilt) return;
        if (unit == shape_.separator) {
            EndField();
            ++line_.field;
            line_.fieldContent = false;
            line_.number = NumberState::Start;
            return;
        }
        line_.fieldContent = true;
        if (NumberField(line_.field)) line_.number = NextNumberState(line_.number, unit);
    }

    void EndLine() {
        if (line_.content) {
            ++contentLines_;
            EndField();
            if (!line_.spoilt && line_.field >= shape_.fields) ++records_;
        }
        line_ = {};
        if (++linesEnded_ >= lines_) ended_ = true;
    }

    Unit unit_;
    std::int64_t lines_;
    RecordShape shape_;
    std::optional<unsigned char> odd_;  // UTF-16: the first byte of a unit cut by the end of a read
    Line line_;
    bool afterCr_ = false;
    std::int64_t linesEnded_ = 0;  // lines of the file that have ended
    std::int64_t records_ = 0;
    std::int64_t contentLines_ = 0;  // lines that hold more than their end
    qsizetype nuls_ = 0;
    qsizetype lineEnds_ = 0;
    bool text_ = false;           // a character U+0001..U+00FF other than a line end
    bool endByteInside_ = false;  // a byte 0A or 0D in a unit that is no line end
    qint64 bytes_ = 0;            // bytes taken
    bool ended_ = false;
    bool tooLong_ = false;
};

// Of the readings with a record among the lines to be read, the one whose
// lines end first in the file; where two end at the same byte, the one with
// fewer units U+0000; of readings alike, the first: single bytes, UTF-16
// LE, UTF-16 BE. Null where no reading has a record.
const Reading* Leader(const std::array<Reading, 3>& readings) {
    const Reading* best = nullptr;
    for (const Reading& reading : readings) {
        if (reading.Records() == 0) continue;
        if (!best || reading.Span() < best->Span() ||
            (reading.Span() == best->Span() && reading.Nuls() < best->Nuls())) {
            best = &reading;
        }
    }
    return best;
}

// The encoding of a file without a byte-order mark, from the three readings
// of its lines (see TextInputStream): the leader; where there is none, UTF-16
// that reads as text; else single bytes.
Reading::Unit ChooseReading(const std::array<Reading, 3>& readings) {
    if (const Reading* leader = Leader(readings)) return leader->Kind();
    for (const Reading& reading : readings) {
        if (reading.ReadsAsText()) return reading.Kind();
    }
    return Reading::Unit::Byte;
}

// Whether more of the file could change the choice, once `taken` bytes of
// it have been taken. Once a reading with a record has taken all its lines
// before the last byte taken, every reading still taking its own will end
// them further on, at that byte or past it: the leader stays. Until then,
// any reading still taking lines could come to lead, or end its lines with
// the file at the same byte.
bool Settled(const std::array<Reading, 3>& readings, qint64 taken) {
    const auto endedWithRecord = [taken](const Reading& r) { return r.Ended() && r.Records() > 0 && r.Span() < taken; };
    const auto finished = [](const Reading& r) { return r.Finished(); };
    return std::any_of(readings.begin(), readings.end(), endedWithRecord) ||
           std::all_of(readings.begin(), readings.end(), finished);
}

testseam::OutputFault g_outputFault = testseam::OutputFault::None;

bool TakeFault(testseam::OutputFault fault) {
    if (g_outputFault != fault) return false;
    g_outputFault = testseam::OutputFault::None;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// TextInputStream

std::unique_ptr<TextInputStream> TextInputStream::Open(const FolderItem& item, std::int64_t linesToRead,
                                                       const RecordShape& shape) {
    const QString name = item.Name();
    const auto openFailed = [&name](const QString& reason, int error) {
        return IOException(QStringLiteral("The file %1 could not be opened: %2.").arg(detail::Quoted(name), reason),
                           error);
    };
#ifdef Q_OS_UNIX
    // Opened without blocking, so that a FIFO nobody writes to cannot hang
    // the program; only a regular file is read.
    const auto notRegular = [&openFailed](mode_t mode) {
        return openFailed(QStringLiteral("it is %1, not a regular file").arg(detail::FileKindText(mode)),
                          S_ISDIR(mode) ? EISDIR : EINVAL);
    };
    const QByteArray path = QFile::encodeName(item.Path());
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat info {};
    if (fd < 0) {
        // A socket cannot be opened at all (ENXIO); say what it is.
        const int error = errno;
        if (::stat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode)) throw notRegular(info.st_mode);
        throw openFailed(detail::ErrorText(error), error);
    }
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw openFailed(detail::ErrorText(error), error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw notRegular(info.st_mode);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        throw openFailed(detail::ErrorText(error), error);
    }
    std::unique_ptr<TextInputStream> stream(new TextInputStream(name, fd));
#else
    const QFileInfo info(item.Path());
    if (info.exists() && !info.isFile()) throw openFailed(QStringLiteral("it is not a regular file"), 0);
    std::unique_ptr<TextInputStream> stream(new TextInputStream(name, -1));
    stream->file_.setFileName(item.Path());
    if (!stream->file_.open(QIODevice::ReadOnly)) throw openFailed(stream->file_.errorString(), 0);
#endif
    stream->DetectEncoding(linesToRead, shape);
    return stream;
}

TextInputStream::TextInputStream(QString name, int fd)
    : name_(std::move(name)), fd_(fd), chunk_(static_cast<qsizetype>(kChunkSize), Qt::Uninitialized) {}

TextInputStream::~TextInputStream() { Close(); }

qint64 TextInputStream::ReadChunk(char* data, qint64 size) {
#ifdef Q_OS_UNIX
    for (;;) {
        const ssize_t got = ::read(fd_, data, static_cast<size_t>(size));
        if (got >= 0) return got;
        if (errno != EINTR) ThrowReadError(detail::ErrorText(errno));
    }
#else
    const qint64 got = file_.read(data, size);
    if (got < 0) ThrowReadError(file_.errorString());
    return got;
#endif
}

void TextInputStream::Rewind(qint64 offset) {
#ifdef Q_OS_UNIX
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) ThrowReadError(detail::ErrorText(errno));
#else
    if (!file_.seek(offset)) ThrowReadError(file_.errorString());
#endif
}

void TextInputStream::ThrowReadError(const QString& reason) const {
    throw IOException(QStringLiteral("The file %1 could not be read: %2.").arg(detail::Quoted(name_), reason));
}

void TextInputStream::ThrowLineTooLong(std::int64_t line) const {
    // One arg() call for all: a "%1" in the file's name stays as it is.
    throw IOException(
        QStringLiteral("The file %1 could not be read: line %2 is longer than %3 MiB.")
            .arg(detail::Quoted(name_), QString::number(line), QString::number(kMaxLineLength / (1024 * 1024))));
}

void TextInputStream::DetectEncoding(std::int64_t linesToRead, const RecordShape& shape) {
    // At least the three bytes of the longest mark, where the file has them.
    qint64 got = 0;
    for (qint64 more = 1; got < 3 && more > 0; got += more) {
        more = ReadChunk(chunk_.data() + got, std::max(g_readBlockSize, qint64{3}) - got);
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(chunk_.constData());
    qint64 start = 0;
    if (got >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        encoding_ = Encoding::Utf16LE;
        start = 2;
    } else if (got >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        encoding_ = Encoding::Utf16BE;
        start = 2;
    } else if (got >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        encoding_ = Encoding::Utf8;
        start = 3;
    } else {
        DetectWithoutMark(linesToRead, shape, got);
    }
    Rewind(start);
}

void TextInputStream::DetectWithoutMark(std::int64_t linesToRead, const RecordShape& shape, qint64 got) {
    // The three readings take the bytes as long as more of them could change
    // the choice (see Settled). Text of single bytes is decoded as UTF-8 when
    // the bytes that reading took, those of the lines to be read, are valid
    // UTF-8: the choice of single bytes always comes once it has taken them
    // all, or a line too long to be read.
    std::array<Reading, 3> readings = {Reading(Reading::Unit::Byte, linesToRead, shape),
                                       Reading(Reading::Unit::Utf16LE, linesToRead, shape),
                                       Reading(Reading::Unit::Utf16BE, linesToRead, shape)};
    Reading& singleBytes = readings[0];
    const auto* bytes = reinterpret_cast<const unsigned char*>(chunk_.constData());
    Utf8Validator validator;
    bool judging = true;  // the readings are still taking bytes
    qint64 taken = 0;     // bytes the readings have been given
    while (got > 0 && judging) {
        const qint64 before = singleBytes.Taken();
        for (Reading& reading : readings) reading.Feed(bytes, static_cast<qsizetype>(got));
        // A sequence cut at the end of a chunk is completed by the next one.
        validator.Feed(bytes, static_cast<qsizetype>(singleBytes.Taken() - before));
        taken += got;
        judging = !Settled(readings, taken);
        if (judging) got = ReadChunk(chunk_.data(), g_readBlockSize);
    }
    if (judging) {
        for (Reading& reading : readings) reading.End();
    }
    switch (ChooseReading(readings)) {
    case Reading::Unit::Utf16LE: encoding_ = Encoding::Utf16LE; break;
    case Reading::Unit::Utf16BE: encoding_ = Encoding::Utf16BE; break;
    case Reading::Unit::Byte:
        if (singleBytes.TooLongLine() != 0) ThrowLineTooLong(singleBytes.TooLongLine());
        encoding_ = validator.Valid() ? Encoding::Utf8 : Encoding::Windows1252;
        break;
    }
}

void TextInputStream::Decode(const char* data, qsizetype size) {
    switch (encoding_) {
    case Encoding::Utf8: {
        // The decoder keeps nothing between calls, so it gets whole sequences
        // only: the bytes of a character cut by the end of the chunk wait in
        // pending_ for the rest. Where the chunk is cut, decoding the whole
        // file at once would start a new sequence too, so the text is the
        // same whatever the chunks, for invalid bytes as well.
        QByteArray bytes;
        const char* begin = data;
        if (!pending_.isEmpty()) {
            bytes = pending_ + QByteArray(data, size);
            pending_.clear();
            begin = bytes.constData();
            size = bytes.size();
        }
        const qsizetype complete = Utf8CompletePrefix(begin, size);
        buffer_ += utf8_.decode(QByteArrayView(begin, complete));
        pending_ = QByteArray(begin + complete, size - complete);
        break;
    }
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool little = encoding_ == Encoding::Utf16LE;
        qsizetype i = 0;
        const auto take = [&](unsigned char first, unsigned char second) {
            const char16_t unit =
                little ? static_cast<char16_t>(first | (second << 8)) : static_cast<char16_t>((first << 8) | second);
            if (highSurrogate_ != 0) {
                if (QChar::isLowSurrogate(unit)) {
                    buffer_ += QChar(highSurrogate_);
                    buffer_ += QChar(unit);
                    highSurrogate_ = 0;
                    return;
                }
                buffer_ += QChar(QChar::ReplacementCharacter);
                highSurrogate_ = 0;
            }
            if (QChar::isHighSurrogate(unit)) {
                highSurrogate_ = unit;
            } else if (QChar::isLowSurrogate(unit)) {
                buffer_ += QChar(QChar::ReplacementCharacter);
            } else {
                buffer_ += QChar(unit);
            }
        };
        if (!pending_.isEmpty() && size > 0) {
            take(static_cast<unsigned char>(pending_[0]), static_cast<unsigned char>(data[0]));
            pending_.clear();
            i = 1;
        }
        buffer_.reserve(buffer_.size() + (size - i) / 2 + 1);
        for (; i + 1 < size; i += 2) {
            take(static_cast<unsigned char>(data[i]), static_cast<unsigned char>(data[i + 1]));
        }
        if (i < size) pending_ = QByteArray(data + i, 1);
        break;
    }
    case Encoding::Windows1252: {
        const qsizetype start = buffer_.size();
        buffer_.resize(start + size);
        QChar* out = buffer_.data() + start;
        for (qsizetype i = 0; i < size; ++i) {
            const auto b = static_cast<unsigned char>(data[i]);
            out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
        }
        break;
    }
    }
}

void TextInputStream::FlushDecoder() {
    // Whatever is left at the end is an incomplete character, which becomes
    // U+FFFD (in UTF-8 as many as decoding the whole file gives).
    if (encoding_ == Encoding::Utf8 && !pending_.isEmpty()) buffer_ += utf8_.decode(pending_);
    if (encoding_ != Encoding::Utf8 && (!pending_.isEmpty() || highSurrogate_ != 0)) {
        buffer_ += QChar(QChar::ReplacementCharacter);
    }
    pending_.clear();
    highSurrogate_ = 0;
}

void TextInputStream::Fill() {
    if (pos_ > 0) {
        buffer_.remove(0, pos_);
        scan_ -= pos_;
        pos_ = 0;
    }
    const qint64 got = ReadChunk(chunk_.data(), g_readBlockSize);
    if (got == 0) {
        FlushDecoder();
        sourceDone_ = true;
        return;
    }
    Decode(chunk_.constData(), static_cast<qsizetype>(got));
}

QString TextInputStream::ReadLine() {
    if (closed_) {
        throw IOException(
            QStringLiteral("The file %1 is closed; no line can be read from it.").arg(detail::Quoted(name_)));
    }
    for (;;) {
        const qsizetype size = buffer_.size();
        const QChar* text = buffer_.constData();
        qsizetype end = scan_;
        while (end < size && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r')) ++end;
        if (end - pos_ > kMaxLineLength) ThrowLineTooLong(linesRead_ + 1);
        if (end < size) {
            if (text[end] == QLatin1Char('\r') && end + 1 == size && !sourceDone_) {
                // A CR at the end of what is decoded: its LF may be in the next chunk.
                scan_ = end;
                Fill();
                continue;
            }
            QString line = buffer_.mid(pos_, end - pos_);
            qsizetype next = end + 1;
            if (text[end] == QLatin1Char('\r') && next < size && text[next] == QLatin1Char('\n')) ++next;
            pos_ = scan_ = next;
            ++linesRead_;
            return line;
        }
        scan_ = size;
        if (sourceDone_) {
            if (pos_ < size) {
                QString line = buffer_.mid(pos_);
                pos_ = scan_ = size;
                ++linesRead_;
                return line;
            }
            const QString count = linesRead_ == 0   ? QStringLiteral("has no lines")
                                  : linesRead_ == 1 ? QStringLiteral("has only 1 line")
                                                    : QStringLiteral("has only %1 lines").arg(linesRead_);
            throw IOException(QStringLiteral("The file %1 %2; line %3 could not be read.")
                                  .arg(detail::Quoted(name_), count, QString::number(linesRead_ + 1)));
        }
        Fill();
    }
}

void TextInputStream::Close() {
    if (closed_) return;
    closed_ = true;
#ifdef Q_OS_UNIX
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
#else
    file_.close();
#endif
    buffer_.clear();
    pending_.clear();
    chunk_.clear();
}

// ---------------------------------------------------------------------------
// TextOutputStream

std::unique_ptr<TextOutputStream> TextOutputStream::Create(const FolderItemPtr& item) {
    const FolderItem& target = Deref(item.get(), "file");
    if (TakeFault(testseam::OutputFault::Create)) {
        throw IOException(
            QStringLiteral("The file %1 could not be created: Permission denied.").arg(detail::Quoted(target.Name())));
    }
    return std::unique_ptr<TextOutputStream>(new TextOutputStream(target));
}

TextOutputStream::TextOutputStream(const FolderItem& item)
    : name_(item.Name()), writer_(std::make_unique<SafeFileWriter>(item.Path())) {}

// Not closed: the writer discards the temporary file and the target stays
// as it was.
TextOutputStream::~TextOutputStream() = default;

void TextOutputStream::Fail(const QString& what) {
    failed_ = true;
    writer_->Discard();
    throw IOException(QStringLiteral("The file %1 could not be written: %2.").arg(detail::Quoted(name_), what));
}

void TextOutputStream::WriteLine(const QString& text) {
    if (closed_) {
        throw IOException(
            QStringLiteral("The file %1 is closed; nothing more can be written to it.").arg(detail::Quoted(name_)));
    }
    if (failed_) Fail(QStringLiteral("an earlier write failed"));
    if (TakeFault(testseam::OutputFault::Write)) Fail(QStringLiteral("No space left on device"));
    QByteArray bytes = text.toUtf8();
    bytes.append("\r\n", 2);
    try {
        writer_->Write(bytes);
    } catch (const IOException&) {
        failed_ = true;
        throw;
    }
}

void TextOutputStream::Close() {
    if (closed_) return;
    closed_ = true;
    if (failed_) {
        writer_->Discard();
        throw IOException(
            QStringLiteral("The file %1 could not be written: an earlier write failed.").arg(detail::Quoted(name_)));
    }
    if (TakeFault(testseam::OutputFault::Commit)) {
        writer_->Discard();
        throw IOException(
            QStringLiteral("The file %1 could not be written: No space left on device.").arg(detail::Quoted(name_)));
    }
    writer_->Commit();
}

void testseam::InjectOutputFault(OutputFault fault) { g_outputFault = fault; }

void testseam::SetReadBlockSize(std::size_t bytes) {
    g_readBlockSize = bytes == 0 ? kChunkSize : std::min(static_cast<qint64>(bytes), kChunkSize);
}

}  // namespace fw
