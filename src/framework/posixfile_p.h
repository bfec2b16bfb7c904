#pragma once

// POSIX building blocks of the framework's file writers: the file a save
// reaches, what the system records of a file carried over to another, calls
// retried after a signal, whole writes and copies, new files with and
// without names. Unix only; not part of the public interface.

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <functional>
#include <utility>

namespace fw::testseam {
enum class SaveStep;
}  // namespace fw::testseam

namespace fw::detail {

// Runs a system call again while a signal interrupts it.
template <typename Call>
auto Retried(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

// Lets a test act at this step of a save (see testseam::OnSaveStep).
void Step(testseam::SaveStep step);

// Stands where an error number would for "the file changed while it was
// being saved" (another process replaced, removed or shortened it), which
// has no error number of its own.
constexpr int kChanged = -1;

// Stands where an error number would for "/proc is not mounted": a save
// reaches the files it holds open through /proc/self/fd, and without /proc
// the system answers only "No such file or directory".
constexpr int kNoProc = -2;

// The reason for messages: the system's text for an error number, or the
// words for kChanged and kNoProc.
QString ReasonText(int error);

// The error number an exception carries for `error`: none for kChanged,
// ENOENT (what the system said) for kNoProc.
int ErrorNumberOf(int error);

// A file descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes the file (if any) and holds `fd` instead.
    void Reset(int fd = -1);
    // Lets go of the file without closing it.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// A folder held open (O_PATH), so that names are made and replaced in the
// folder that was checked, and its path as the kernel names it, for
// messages.
struct Folder {
    Fd fd;
    QByteArray path;
};

// Opens the folder at `path`, every link on the way followed by the kernel
// as inside a longer path. False, with errno set, where it cannot be
// opened.
bool OpenFolder(const QByteArray& path, Folder& folder);

// Whether two status records are of one file: the same device and inode.
bool SameFile(const struct stat& a, const struct stat& b);

// The place a save reaches: the folder that holds the file, or will hold
// it, and the file's name there.
struct SaveTarget {
    Folder folder;
    QByteArray name;
    // The earlier file, open for writing; not valid where the save makes
    // the file anew.
    Fd file;
    // The earlier file's status; st_mode is 0 where nothing is there. Set
    // also where the file is not a regular file (and `file` stays closed)
    // or cannot be opened for writing.
    struct stat info {};
    // The earlier file is a mount point of its own (a file bound over the
    // name), which no rename can replace.
    bool mountPoint = false;
};

// Finds the file that open(2) of `path` with O_CREAT, by this process,
// reaches, and asks the kernel whether that open is allowed, so that a
// save goes exactly where the user's own shell would write and nowhere
// else. The kernel follows every link itself, applying its protections
// (fs.protected_symlinks to links, fs.protected_regular to other users'
// files in sticky folders) and the file's permissions. Where only a chain
// of dangling links leads to a name that does not exist yet, each link is
// followed here under the kernel's documented rule for fs.protected_symlinks,
// and the folder where the file would be made is held open. Returns 0, the
// error number of the refusal (EACCES, ELOOP, ...), or kChanged where the
// names kept changing while they were looked at. A regular file that the
// kernel lets this process open is opened for writing but not changed;
// nothing is ever made.
int FindSaveTarget(const QByteArray& path, SaveTarget& target);

// Whether names in the folder `folder` cannot be removed or renamed (its
// inode flag append-only or immutable, chattr's +a or +i, as statx reports
// it), so that any name a save gave a file there would stay for good. The
// folder need not be readable. False where the file system does not report
// these flags.
bool NamesStay(int folder);

// Whether the file at `name` in `folder` is still the file `checked` (no
// link followed).
bool StillThere(const Folder& folder, const QByteArray& name, const struct stat& checked);

// Makes the file `fd` the same as the earlier file `earlier` (an open
// descriptor of it), whose status is `info`, in what the system records of
// it: owner and group, the permissions with any ACL, the extended
// attributes, the inode flags (chattr's). False where that cannot be done
// (another user's file, a group the process is not in, an attribute or a
// flag the process may not set, or an attribute that this build cannot
// copy at all).
bool MadeTheSame(int fd, int earlier, const struct stat& info);

// A folder's path as messages quote it, in the system's own notation.
QString QuotedFolder(const QByteArray& folder);

// Writes all `size` bytes at `offset` of `fd`. Returns 0, or the error
// number of the call that failed.
int WriteAllAt(int fd, const char* data, size_t size, off_t offset);

// Copies the first `size` bytes of `from` to the start of `to`, calling
// `afterBlock` (where set) after each block written. Returns 0, the error
// number of the read or write that failed, or kChanged where `from` ended
// before `size` bytes.
int CopyBytes(int from, int to, off_t size, const std::function<void()>& afterBlock = {});

// Whether the file `file` holds exactly the first `size` bytes of the file
// `text`, and ends there. Returns 0, kChanged where it does not, or the
// error number of the read that failed.
int SameBytes(int file, int text, off_t size);

// Makes a new file, readable and writable as `mode` and the process's umask
// allow, named `prefix` and six random characters in `folder`; a name that
// is taken is never reused. Returns its descriptor and sets `name`, or -1
// with errno set.
int CreateUniqueFile(int folder, const QByteArray& prefix, mode_t mode, QByteArray& name);

// Makes a file without a name in `folder` (O_TMPFILE): it vanishes with the
// process unless it is given a name. Its mode is `mode` less what the
// umask, or the folder's default ACL, withholds. Returns -1 with errno set
// where the folder or its file system cannot make one.
int CreateNamelessFile(int folder, mode_t mode);

// Gives a nameless file a name of its own, `prefix` and six random
// characters in `folder`, and sets `name`. Returns 0 or the error number.
int NameNamelessFile(int fd, int folder, const QByteArray& prefix, QByteArray& name);

// Gives a nameless file the name `name` in `folder`, which must be free.
// Returns 0 or the error number (EEXIST where the name is taken).
int LinkNamelessFile(int fd, int folder, const QByteArray& name);

// Renames `from` in `folder` to `to`, which must be free. Returns 0 or the
// error number (EEXIST where `to` is taken).
int RenameNoReplace(int folder, const QByteArray& from, const QByteArray& to);

// Renames `from` in `folder` to `prefix` and six random characters that no
// file has, and sets `name`. Returns 0 or the error number.
int RenameUnique(int folder, const QByteArray& from, const QByteArray& prefix, QByteArray& name);

// Makes the names in a folder durable. A folder that cannot be synced is no
// failure: the files themselves are complete.
void SyncFolder(int folder);

}  // namespace fw::detail
