#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace fw {

// Writes a file so that it is either replaced whole or left exactly as it was.
//
// The bytes go to a temporary file with a short name of its own in the
// target's folder; Commit() flushes them to the disk, checks that every byte
// arrived, gives the new file what the earlier file has at that moment (owner
// and group where allowed, the permissions with any ACL, the extended
// attributes) and only then puts it in the target's place. Every failure on
// the way raises IOException with a message that names the file (or its
// folder) and the reason of the call that failed; the earlier file then stays
// as it was. Targets that are not regular files (devices, FIFOs, sockets,
// folders) are refused and never replaced. Symbolic links are followed as the
// system follows them when it opens the path: the links stay, and the file
// they lead to is written (made anew when a link dangles). Another hard link
// to the file keeps the earlier text.
//
// A write past a file-size limit fails with "File too large" only while the
// process ignores SIGXFSZ, which the framework's runtime arranges at start.
class SafeFileWriter {
public:
    // Prepares the replacement of `path`. Raises IOException when the target
    // cannot be written safely.
    explicit SafeFileWriter(const QString& path);
    // A writer destroyed without Commit() discards what it wrote.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Appends bytes. Raises IOException when they cannot be written.
    void Write(const QByteArray& bytes);
    // Finishes the file and puts it in place. Raises IOException on failure.
    void Commit();
    // Drops what was written; the target stays as it was.
    void Discard();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// Replaces the file at `path` with `bytes`, as SafeFileWriter does.
void WriteWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace fw
