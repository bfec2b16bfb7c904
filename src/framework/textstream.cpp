#include "textstream.h"

#include "exceptions.h"
#include "fileinfo_p.h"
#include "safefile.h"
#include "testseam.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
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

// The bytes as UTF-16 units of one byte order, up to the end of `lines`
// lines (a CR LF is one line end) or of the bytes.
struct Utf16Reading {
    qsizetype end = 0;  // bytes read
    qsizetype units = 0;
    qsizetype latin = 0;      // units U+0001..U+00FF: tabs, digits, points, Latin letters, line ends
    qsizetype lineEnds = 0;   // units U+000A and U+000D
    qsizetype lowZeros = 0;   // units U+0100..U+FFFF whose low byte is zero
    qsizetype nuls = 0;       // units U+0000
    qsizetype textLines = 0;  // lines ended within the bytes that hold more than their line end
    bool endBytes = false;    // bytes 0A or 0D occur at all
};

Utf16Reading ReadAsUtf16(const unsigned char* data, qsizetype size, bool little, std::int64_t lines) {
    Utf16Reading reading;
    std::int64_t ended = 0;
    bool afterCr = false;
    bool text = false;  // the current line holds more than line ends
    qsizetype i = 0;
    for (; i + 1 < size; i += 2) {
        const unsigned unit = little ? (data[i] | (data[i + 1] << 8)) : ((data[i] << 8) | data[i + 1]);
        const bool lf = unit == '\n';
        if (ended >= lines && !(lf && afterCr)) break;
        ++reading.units;
        if (unit == 0) {
            ++reading.nuls;
        } else if (unit <= 0xFF) {
            ++reading.latin;
        } else if ((unit & 0xFF) == 0) {
            ++reading.lowZeros;
        }
        for (const unsigned char b : {data[i], data[i + 1]}) {
            if (b == '\n' || b == '\r') reading.endBytes = true;
        }
        if (lf || unit == '\r') {
            ++reading.lineEnds;
            if (!(lf && afterCr)) {
                ++ended;
                if (text) ++reading.textLines;
                text = false;
            }
            afterCr = !lf;
        } else {
            afterCr = false;
            text = true;
        }
    }
    reading.end = i;
    return reading;
}

// A UTF-16 file without a byte-order mark, recognised from `bytes` as far
// as they hold the lines that will be read. In such text, tabs, digits,
// points and line ends are each one unit of the Latin-1 range, whose high
// byte is zero, whatever the script of the names between them. Read in the
// right byte order, its line ends are whole units (where the bytes hold a
// line end at all), and either most units lie in that range, or the Latin-1
// characters besides line ends are more than twice as many as the units
// U+0000 and the units whose low byte is zero taken together, at least three
// for every line that holds more than its line end (a line of loadings holds
// three tabs) and at least one unit in 32. Read in the wrong order, the zero
// bytes stand in the low byte, so at most one order fits. Both orders are
// judged on the same bytes, as far as the lines reach in both, so that
// nothing after the lines of the order that fits plays a part. Text of
// single bytes with a few NUL characters fails the counts of Latin-1
// characters, also where a NUL beside a line feed forms a whole line-end
// unit; in binary data, zero bytes stand in the high and the low byte
// alike; a zero-filled tail gives units U+0000.
std::optional<TextInputStream::Encoding> Utf16WithoutMark(const QByteArray& bytes, std::int64_t lines) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto fits = [](const Utf16Reading& r) {
        const qsizetype text = r.latin - r.lineEnds;
        const bool mostlyLatin = r.latin * 2 > r.units;
        const bool zerosHigh =
            text > 2 * (r.lowZeros + r.nuls) && text >= 3 * std::max<qsizetype>(1, r.textLines) && text * 32 >= r.units;
        return (mostlyLatin || zerosHigh) && (r.lineEnds > 0 || !r.endBytes);
    };
    const qsizetype span =
        std::min(ReadAsUtf16(data, bytes.size(), true, lines).end, ReadAsUtf16(data, bytes.size(), false, lines).end);
    if (fits(ReadAsUtf16(data, span, true, lines))) return TextInputStream::Encoding::Utf16LE;
    if (fits(ReadAsUtf16(data, span, false, lines))) return TextInputStream::Encoding::Utf16BE;
    return std::nullopt;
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

std::unique_ptr<TextInputStream> TextInputStream::Open(const FolderItem& item, std::int64_t linesToRead) {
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
    stream->DetectEncoding(linesToRead);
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

void TextInputStream::DetectEncoding(std::int64_t linesToRead) {
    qint64 got = ReadChunk(chunk_.data(), kChunkSize);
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
        DetectWithoutMark(linesToRead, got);
    }
    Rewind(start);
}

void TextInputStream::DetectWithoutMark(std::int64_t linesToRead, qint64 got) {
    // The lines that will be read, taken as single bytes (lines end at CR LF,
    // LF or CR, as in every ASCII-compatible encoding), decide first. Where
    // none of them holds a zero byte and one holds two bytes or more, the
    // file is text of single bytes, whatever follows them: in UTF-16, every
    // line of loadings holds zero bytes, the high bytes of its tabs, digits
    // and points. Read as single bytes, such a line can end early only at a
    // byte 0A or 0D inside a character (the low byte of U+4E0A, the high byte
    // of a Gujarati letter), mostly leaving pieces of one byte or none, and
    // lines that short prove nothing. Where the lines hold a zero byte, or
    // none holds two bytes, the first 64 KiB may be UTF-16 (see
    // Utf16WithoutMark). Text of single bytes with a NUL in one of the lines
    // mostly has another line of two bytes or more without one; UTF-16 is
    // then judged on the units of these lines alone, so that whatever follows
    // them cannot turn the file into UTF-16 and the refusal of the NUL names
    // its line. Text of single bytes is UTF-8 when every byte of the lines is
    // valid UTF-8 and Windows-1252 when not.
    const QByteArray window(chunk_.constData(), static_cast<qsizetype>(got));
    const auto* bytes = reinterpret_cast<const unsigned char*>(chunk_.constData());
    Utf8Validator validator;
    std::optional<Encoding> wide;
    std::int64_t lines = 0;
    qint64 lineLength = 0;
    qint64 scanned = 0;  // bytes of the lines looked at so far
    bool afterCr = false;
    bool lineZero = false;  // the current line holds a zero byte
    bool zero = false;      // one of the lines does
    bool plain = false;     // a line of two bytes or more holds none
    bool judged = false;    // UTF-16 has been judged on the first 64 KiB
    while (got > 0 && lines < linesToRead && !(judged && validator.Failed())) {
        qint64 used = 0;
        while (used < got && lines < linesToRead) {
            const unsigned char b = bytes[used++];
            if (b == '\n' && afterCr) {
                afterCr = false;  // the LF of a CR LF: that line has ended
            } else if (b == '\n' || b == '\r') {
                plain = plain || (!lineZero && lineLength >= 2);
                ++lines;
                lineLength = 0;
                lineZero = false;
                afterCr = b == '\r';
            } else {
                afterCr = false;
                if (b == 0) lineZero = zero = true;
                // A line this long lies past the first 64 KiB, so UTF-16 has
                // been ruled out by then.
                if (++lineLength > kMaxLineLength) ThrowLineTooLong(lines + 1);
            }
        }
        // A sequence cut at the end of a chunk is completed by the next one.
        validator.Feed(bytes, static_cast<qsizetype>(used));
        scanned += used;
        if (lines >= linesToRead) break;
        if (!judged) {
            // The lines run on past the first 64 KiB, on which UTF-16 is
            // judged; without a zero byte there, it cannot fit.
            judged = true;
            if (zero && (wide = Utf16WithoutMark(window, linesToRead))) break;
        }
        got = ReadChunk(chunk_.data(), kChunkSize);
    }
    plain = plain || (!lineZero && lineLength >= 2);  // a last line without a line end
    if (!judged && (zero || !plain)) {
        QByteArray head = window;
        if (plain) {
            // The lines alone. Where the last of them ends in a byte that
            // begins a unit, that line end forms a whole UTF-16 LE unit, as
            // in such text, whatever byte follows.
            head.truncate(static_cast<qsizetype>(scanned));
            if (lines >= linesToRead && head.size() % 2 != 0) head += '\0';
        }
        wide = Utf16WithoutMark(head, linesToRead);
    }
    encoding_ = wide ? *wide : validator.Valid() ? Encoding::Utf8 : Encoding::Windows1252;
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
