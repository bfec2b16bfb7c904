#pragma once

#include "folderitem.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <limits>
#include <memory>

namespace fw {

class SafeFileWriter;

// What a line of a file is when it is one of the file's records, as the
// reader of the file knows it: at least `fields` fields between separators,
// each of those holding something; among them, the fields named in
// `numbers` (bit k - 1 for field k) written as decimal numbers (spaces, a
// sign, digits with at most one point or comma, an exponent, spaces); and no
// U+0000 anywhere in the line.
struct RecordShape {
    char16_t separator = u'\t';
    int fields = 2;
    std::uint64_t numbers = 0;

    static constexpr std::uint64_t Field(int field) { return std::uint64_t{1} << (field - 1); }
};

// Reads a text file line by line.
//
// Only regular files are read: a folder, a FIFO, a device or a socket is
// refused when it is opened, and opening never blocks. The encoding is
// decided once per file: a byte-order mark selects UTF-8, UTF-16 LE or
// UTF-16 BE (the mark itself is not part of the text). Without a mark, the
// lines that will be read decide, taken three ways: as single bytes, as
// UTF-16 LE and as UTF-16 BE, each split into lines as that reading splits
// them. Of the readings in which one of those lines is a record of the
// caller's shape (see RecordShape), the encoding is the one whose lines end
// first in the file (where the file ends before them, they end with it;
// where one of them is too long to be read, nowhere), so that nothing after
// them matters: a title, a note or a broken line among them decides nothing,
// and neither does a block of another encoding after them. Where two end at
// the same byte, the one with fewer NUL characters (U+0000) wins, then
// single bytes, UTF-16 LE and BE in that order. Where no reading has a record, the file is UTF-16 where one
// byte order reads those lines as text: a character of one byte
// (U+0001..U+00FF) or nothing but line ends, no NUL, and every byte 0A or 0D
// in a line end. Otherwise it is text of single bytes: UTF-8 when all the
// bytes of its lines are valid UTF-8, Windows-1252 when not. The readings
// take the file only as far as the choice may still change: until one with
// a record has taken all of its lines and a byte follows them, or each has
// taken its lines or a line too long to be read.
//
// Bytes that form no valid character become U+FFFD as decoding the whole
// file at once turns them, however the reads cut the file. Lines end at CR
// LF, LF or CR; a line end after the last line does not start another line.
// A line longer than kMaxLineLength is refused, so memory and time stay
// bounded by the lines read, however large the file.
class TextInputStream {
public:
    enum class Encoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

    // The longest line read, in bytes of the file (characters in UTF-16).
    static constexpr qsizetype kMaxLineLength = 16 * 1024 * 1024;
    static constexpr std::int64_t kAllLines = std::numeric_limits<std::int64_t>::max();

    // Opens the file; the encoding is decided from its first `linesToRead`
    // lines, the ones the caller means to read, whose records have the given
    // shape. Raises IOException naming the file when it cannot be opened, is
    // not a regular file, or one of those lines is too long (its
    // ErrorNumber() is the operating system's error code where there is one).
    static std::unique_ptr<TextInputStream> Open(const FolderItem& item, std::int64_t linesToRead,
                                                 const RecordShape& shape);
    // The same, for records of two or more fields with `separator` between
    // them.
    static std::unique_ptr<TextInputStream> Open(const FolderItem& item, std::int64_t linesToRead = kAllLines,
                                                 char16_t separator = u'\t') {
        return Open(item, linesToRead, RecordShape{separator});
    }

    ~TextInputStream();
    TextInputStream(const TextInputStream&) = delete;
    TextInputStream& operator=(const TextInputStream&) = delete;

    // The next line without its line end. Raises IOException when the file
    // has no further line (the message names the file and says how many lines
    // it has), when a line is too long, when reading fails, or after Close().
    QString ReadLine();

    // Closes the file; later reads raise IOException. Closing twice is harmless.
    void Close();

    Encoding DetectedEncoding() const { return encoding_; }

private:
    TextInputStream(QString name, int fd);

    void DetectEncoding(std::int64_t linesToRead, const RecordShape& shape);
    void DetectWithoutMark(std::int64_t linesToRead, const RecordShape& shape, qint64 got);
    qint64 ReadChunk(char* data, qint64 size);
    void Rewind(qint64 offset);
    void Fill();
    void Decode(const char* data, qsizetype size);
    void FlushDecoder();
    [[noreturn]] void ThrowReadError(const QString& reason) const;
    [[noreturn]] void ThrowLineTooLong(std::int64_t line) const;

    QString name_;
    int fd_ = -1;       // the file, where the system's calls read it
    QFile file_;        // the file, elsewhere
    QByteArray chunk_;  // bytes of the current read
    Encoding encoding_ = Encoding::Utf8;
    // UTF-8: a decoder that keeps no state from one chunk to the next and
    // keeps a U+FEFF starting a chunk like any other character (the
    // byte-order mark at the start of the file is skipped before decoding).
    QStringDecoder utf8_{QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    QByteArray pending_;          // bytes of a character cut by a chunk boundary
    char16_t highSurrogate_ = 0;  // UTF-16: a high surrogate waiting for its partner
    QString buffer_;              // decoded text not yet returned
    qsizetype pos_ = 0;           // start of the next line in buffer_
    qsizetype scan_ = 0;          // buffer_ before this index holds no line end after pos_
    bool sourceDone_ = false;
    bool closed_ = false;
    std::int64_t linesRead_ = 0;
};

// Writes a text file as UTF-8, each line followed by CR LF.
//
// The text goes to a new file; Close() puts it in the target's place, or
// writes it into an earlier file that must keep its owner, once everything
// has been written and has reached the disk (see SafeFileWriter). Until then,
// and whenever writing fails, an earlier file of that name is left as it
// was. A stream destroyed without Close() discards what it wrote. Targets that are not regular files are
// refused.
class TextOutputStream {
public:
    // Starts writing the file. Raises NilObjectException for a nil item and
    // IOException naming the file when it cannot be created.
    static std::unique_ptr<TextOutputStream> Create(const FolderItemPtr& item);

    ~TextOutputStream();
    TextOutputStream(const TextOutputStream&) = delete;
    TextOutputStream& operator=(const TextOutputStream&) = delete;

    // Writes the text and CR LF. Raises IOException naming the file when
    // writing fails or the stream is closed.
    void WriteLine(const QString& text);

    // Commits the file. Raises IOException naming the file when it cannot be
    // completed; the earlier file, if any, then stays as it was. Closing a
    // closed stream does nothing.
    void Close();

private:
    explicit TextOutputStream(const FolderItem& item);

    [[noreturn]] void Fail(const QString& what);

    QString name_;
    std::unique_ptr<SafeFileWriter> writer_;
    bool failed_ = false;
    bool closed_ = false;
};

}  // namespace fw
