#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace fw {

// Writes a file so that it is either saved whole or left exactly as it was,
// and never taken from its owner.
//
// The bytes go to a new file in the target's folder, one without a name
// where the file system allows it (so that a process that dies leaves
// nothing behind). Commit() flushes them to the disk and checks that every
// byte arrived. The new file then replaces the earlier one by a rename only
// when it can be made the same file in every respect the system records:
// the same owner and group, the permissions with any ACL, the extended
// attributes, and one name. Otherwise (another user's file, a group the
// saver is not in, other hard links, an attribute the process may not set,
// a file bound over its name, which no rename replaces, a folder that takes
// no new files or keeps every name it is given) the text is written into the
// earlier file itself, with its earlier text kept aside until the save is
// complete.
// A file made anew gets what open(2) gives it: the umask's or the folder's
// default ACL's permissions.
//
// Every failure raises IOException with a message that names the file (or
// its folder) and the reason of the call that failed; the earlier file then
// stays as it was. Targets that are not regular files (devices, FIFOs,
// sockets, folders) are refused and never replaced. Symbolic links are
// followed as the system follows them when it opens the path, and a
// relative name is found by the kernel from the working folder: the links
// stay, and the file they lead to is written (made anew when a link
// dangles).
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
