#pragma once

// POSIX building blocks of the framework's file writers: the file a path
// reaches, what the system records of a file carried over to another, calls
// retried after a signal, whole writes and copies, new files with and
// without names. Unix only; not part of the public interface.

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

namespace fw::detail {

// Runs a system call again while a signal interrupts it.
template <typename Call>
auto Retried(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

// The folder part of a path: "/" for a file at the root, "." for a bare
// name (which the system finds in the working folder).
QByteArray FolderOf(const QByteArray& path);

// The file that open(2) of `path` reaches, as the kernel finds it: every
// symbolic link on the way is followed, a relative link counted from the
// folder the link really is in (never from a path cleaned as text, where
// "alias/.." is not the folder that holds alias), and a relative name left
// to the kernel to find from the working folder. The file itself need not
// exist: a dangling link gives the file it would create. `error` becomes
// ELOOP when the links go round in a circle.
QByteArray ResolvedTarget(const QString& path, int& error);

// Makes the file `fd` the same as the file at `path`, whose status is
// `earlier`, in what the system records of it: owner and group, the
// permissions with any ACL, the extended attributes. False where that
// cannot be done (another user's file, a group the process is not in, an
// attribute the process may not set).
bool MadeTheSame(int fd, const QByteArray& path, const struct stat& earlier);

// A folder's path as messages quote it, in the system's own notation.
QString QuotedFolder(const QByteArray& folder);

// Writes all `size` bytes at `offset` of `fd`. Returns 0, or the error
// number of the call that failed.
int WriteAllAt(int fd, const char* data, size_t size, off_t offset);

// Copies the first `size` bytes of `from` to the start of `to`. Returns 0,
// or the error number of the read or write that failed.
int CopyBytes(int from, int to, off_t size);

// Makes a new file, readable and writable as `mode` and the process's umask
// allow, named `prefix` and six random characters in `folder`; a name that
// is taken is never reused. Returns its descriptor and sets `path`, or -1
// with errno set.
int CreateUniqueFile(const QByteArray& folder, const QByteArray& prefix, mode_t mode, QByteArray& path);

// Makes a file without a name in `folder` (O_TMPFILE): it vanishes with the
// process unless it is given a name. Its mode is 0666 less what the umask,
// or the folder's default ACL, withholds. Returns -1 with errno set where
// the folder or its file system cannot make one.
int CreateNamelessFile(const QByteArray& folder);

// Gives a nameless file a name of its own, `prefix` and six random
// characters in `folder`, and sets `path`. Returns 0 or the error number.
int NameNamelessFile(int fd, const QByteArray& folder, const QByteArray& prefix, QByteArray& path);

// Makes the names in a folder durable. A folder that cannot be synced is no
// failure: the files themselves are complete.
void SyncFolder(const QByteArray& folder);

}  // namespace fw::detail
