#include "textstream.h"

#include "exceptions.h"

#include <QFileInfo>

#include <array>
#include <cerrno>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fw {

namespace {

constexpr qint64 kChunkSize = 64 * 1024;

QString Quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

QString SystemErrorText(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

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

testing::OutputFault g_outputFault = testing::OutputFault::None;

bool TakeFault(testing::OutputFault fault) {
    if (g_outputFault != fault) return false;
    g_outputFault = testing::OutputFault::None;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// TextInputStream

std::unique_ptr<TextInputStream> TextInputStream::Open(const FolderItem& item) {
    int fd = -1;
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(item.Path());
    fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw IOException(QStringLiteral("The file %1 could not be opened: %2.")
                              .arg(Quoted(item.Name()), SystemErrorText(error)),
                          error);
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw IOException(QStringLiteral("The file %1 could not be opened: %2.")
                              .arg(Quoted(item.Name()), SystemErrorText(EISDIR)),
                          EISDIR);
    }
#endif
    return std::unique_ptr<TextInputStream>(new TextInputStream(item, fd));
}

TextInputStream::TextInputStream(const FolderItem& item, int fd)
    : name_(item.Name()), chunk_(static_cast<qsizetype>(kChunkSize), Qt::Uninitialized) {
    bool opened = false;
    if (fd >= 0) {
        opened = file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
#ifdef Q_OS_UNIX
        if (!opened) ::close(fd);
#endif
    } else {
        file_.setFileName(item.Path());
        opened = file_.open(QIODevice::ReadOnly) && !QFileInfo(item.Path()).isDir();
    }
    if (!opened) {
        throw IOException(QStringLiteral("The file %1 could not be opened: %2.")
                              .arg(Quoted(name_), file_.errorString()));
    }
    DetectEncoding();
}

TextInputStream::~TextInputStream() = default;

qint64 TextInputStream::ReadChunk(char* data, qint64 size) {
    const qint64 got = file_.read(data, size);
    if (got < 0) ThrowReadError();
    return got;
}

void TextInputStream::ThrowReadError() const {
    throw IOException(
        QStringLiteral("The file %1 could not be read: %2.").arg(Quoted(name_), file_.errorString()));
}

void TextInputStream::DetectEncoding() {
    std::array<char, 3> head{};
    const qint64 got = ReadChunk(head.data(), 3);
    const auto byte = [&](int i) { return static_cast<unsigned char>(head[static_cast<std::size_t>(i)]); };
    qint64 start = 0;
    if (got >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        encoding_ = Encoding::Utf16LE;
        start = 2;
    } else if (got >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        encoding_ = Encoding::Utf16BE;
        start = 2;
    } else if (got >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        encoding_ = Encoding::Utf8;
        start = 3;
    } else {
        // No mark: UTF-8 only when every byte of the file agrees.
        Utf8Validator validator;
        validator.Feed(reinterpret_cast<const unsigned char*>(head.data()), static_cast<qsizetype>(got));
        // An invalid byte settles the question at once; a sequence cut at the
        // end of a chunk is completed by the next one.
        while (!validator.Failed()) {
            const qint64 n = ReadChunk(chunk_.data(), kChunkSize);
            if (n == 0) break;
            validator.Feed(reinterpret_cast<const unsigned char*>(chunk_.constData()), static_cast<qsizetype>(n));
        }
        encoding_ = validator.Valid() ? Encoding::Utf8 : Encoding::Windows1252;
    }
    if (!file_.seek(start)) ThrowReadError();
}

void TextInputStream::Decode(const char* data, qsizetype size) {
    switch (encoding_) {
    case Encoding::Utf8: {
        QByteArray bytes;
        const char* begin = data;
        if (!pending_.isEmpty()) {
            bytes = pending_ + QByteArray(data, size);
            pending_.clear();
            begin = bytes.constData();
            size = bytes.size();
        }
        const qsizetype complete = Utf8CompletePrefix(begin, size);
        buffer_ += QString::fromUtf8(begin, complete);
        pending_ = QByteArray(begin + complete, size - complete);
        break;
    }
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool little = encoding_ == Encoding::Utf16LE;
        qsizetype i = 0;
        const auto take = [&](unsigned char first, unsigned char second) {
            const char16_t unit = little ? static_cast<char16_t>(first | (second << 8))
                                         : static_cast<char16_t>((first << 8) | second);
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
    // Whatever is left at the end is an incomplete character.
    if (encoding_ == Encoding::Utf8 && !pending_.isEmpty()) buffer_ += QString::fromUtf8(pending_);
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
    const qint64 got = ReadChunk(chunk_.data(), kChunkSize);
    if (got == 0) {
        FlushDecoder();
        sourceDone_ = true;
        return;
    }
    Decode(chunk_.constData(), static_cast<qsizetype>(got));
}

QString TextInputStream::ReadLine() {
    if (closed_) {
        throw IOException(QStringLiteral("The file %1 is closed; no line can be read from it.").arg(Quoted(name_)));
    }
    for (;;) {
        const qsizetype size = buffer_.size();
        const QChar* text = buffer_.constData();
        qsizetype end = scan_;
        while (end < size && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r')) ++end;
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
                                  .arg(Quoted(name_), count)
                                  .arg(linesRead_ + 1));
        }
        Fill();
    }
}

void TextInputStream::Close() {
    if (closed_) return;
    closed_ = true;
    file_.close();
    buffer_.clear();
    pending_.clear();
    chunk_.clear();
}

// ---------------------------------------------------------------------------
// TextOutputStream

std::unique_ptr<TextOutputStream> TextOutputStream::Create(const FolderItemPtr& item) {
    return std::unique_ptr<TextOutputStream>(new TextOutputStream(Deref(item.get(), "file")));
}

TextOutputStream::TextOutputStream(const FolderItem& item) : name_(item.Name()), file_(item.Path()) {
    file_.setDirectWriteFallback(false);
    const bool injected = TakeFault(testing::OutputFault::Create);
    if (injected || !file_.open(QIODevice::WriteOnly)) {
        const QString reason = injected ? QStringLiteral("Permission denied") : file_.errorString();
        throw IOException(QStringLiteral("The file %1 could not be created: %2.").arg(Quoted(name_), reason));
    }
}

TextOutputStream::~TextOutputStream() {
    // Not closed: the target stays as it was and the temporary file goes.
    if (!closed_) file_.cancelWriting();
}

void TextOutputStream::Fail(const QString& what) {
    failed_ = true;
    file_.cancelWriting();
    throw IOException(QStringLiteral("The file %1 could not be written: %2.").arg(Quoted(name_), what));
}

void TextOutputStream::WriteLine(const QString& text) {
    if (closed_) {
        throw IOException(QStringLiteral("The file %1 is closed; nothing more can be written to it.").arg(Quoted(name_)));
    }
    if (failed_) Fail(QStringLiteral("an earlier write failed"));
    if (TakeFault(testing::OutputFault::Write)) Fail(QStringLiteral("No space left on device"));
    QByteArray bytes = text.toUtf8();
    bytes.append("\r\n", 2);
    if (file_.write(bytes) != bytes.size()) Fail(file_.errorString());
}

void TextOutputStream::Close() {
    if (closed_) return;
    closed_ = true;
    if (failed_) {
        file_.cancelWriting();
        throw IOException(QStringLiteral("The file %1 could not be written: an earlier write failed.").arg(Quoted(name_)));
    }
    if (TakeFault(testing::OutputFault::Commit)) {
        file_.cancelWriting();  // the temporary file goes with the stream
        throw IOException(QStringLiteral("The file %1 could not be written: No space left on device.").arg(Quoted(name_)));
    }
    if (!file_.commit()) {
        throw IOException(QStringLiteral("The file %1 could not be written: %2.").arg(Quoted(name_), file_.errorString()));
    }
}

namespace testing {
void InjectOutputFault(OutputFault fault) { g_outputFault = fault; }
}  // namespace testing

}  // namespace fw
