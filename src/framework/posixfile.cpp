#include "posixfile_p.h"

#include "fileinfo_p.h"
#include "testseam.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef LUMIVAR_HAVE_ACL
#include <acl/libacl.h>
#include <attr/libattr.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace fw::detail {

namespace {

// The size of the blocks copied and compared.
constexpr size_t kBlock = size_t{64} * 1024;
// How many random names are tried before giving up on a folder.
constexpr int kNameTries = 100;
// The kernel's own limit on links followed for one path.
constexpr int kMaxLinks = 40;
// How often the names are looked at again when they change meanwhile.
constexpr int kLookTries = 8;

bool g_refuseNameless = false;
int g_renameNoReplaceError = 0;
bool g_refuseAttributeLists = false;
std::function<void(testseam::SaveStep)> g_stepHook;

// `prefix` and six random letters or digits.
QByteArray RandomName(const QByteArray& prefix) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = prefix;
    for (int i = 0; i < 6; ++i) name += kLetters[QRandomGenerator::system()->bounded(int{sizeof kLetters} - 1)];
    return name;
}

// Tries `place` with `prefix` and six random characters until it takes a
// name that is free (it returns 0) or fails otherwise (it returns an error
// number other than EEXIST). Sets `name` to the name taken.
int UniqueName(const QByteArray& prefix, QByteArray& name, const std::function<int(const QByteArray&)>& place) {
    for (int tries = 0; tries < kNameTries; ++tries) {
        const QByteArray candidate = RandomName(prefix);
        const int error = place(candidate);
        if (error == 0) name = candidate;
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

// The text of the symbolic link `name` in `folder` (or at a path, with
// AT_FDCWD), however long; empty, with errno set, where it cannot be read.
QByteArray LinkText(int folder, const QByteArray& name) {
    QByteArray text(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name.constData(), text.data(), static_cast<size_t>(text.size()));
        if (length < 0) return {};
        if (length < text.size()) return text.left(length);
        text.resize(text.size() * 2);
    }
}

// The path of an open file or folder as the kernel names it.
QByteArray PathOf(int fd) { return LinkText(AT_FDCWD, "/proc/self/fd/" + QByteArray::number(fd)); }

// The error of a call that reached a file through /proc/self/fd: kNoProc
// where /proc is not mounted, which the system reports as a missing file.
int ProcError(int error) { return error == ENOENT && ::access("/proc/self/fd", F_OK) != 0 ? kNoProc : error; }

// The folder part of a path and its last part: "a/b" gives "a" and "b", a
// bare name the working folder ".", a name at the root "/".
std::pair<QByteArray, QByteArray> Split(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return {QByteArrayLiteral("."), path};
    return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

// Opens the folder at `path` as an inner part of a longer path ("path/."),
// as the shell reaches the folder of a name it writes: a link there is
// followed as any link inside a path is. The kernel's protection of links
// in sticky folders applies to the last part of a path alone, which is the
// name itself, not its folder.
int OpenFolderAt(int at, const QByteArray& path) {
    const QByteArray inner = path + "/.";
    return Retried([&] { return ::openat(at, inner.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
}

// The value of the kernel setting fs.`name`; 1 (on) where it cannot be
// read, the safer guess.
int ProtectionSetting(const char* name) {
    QFile file(QStringLiteral("/proc/sys/fs/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    bool number = false;
    const int value = file.readAll().trimmed().toInt(&number);
    return number ? value : 1;
}

// Whether fs.protected_symlinks lets this process follow the link `link`
// in the folder `folder`, by the rule the kernel applies to every link it
// follows: where the setting is on, a link in a sticky, world-writable
// folder is followed only by its owner, or where the folder's owner owns
// the link too. (The kernel compares the file-system user ID, which this
// program never sets apart from the effective one.)
bool MayFollowLink(const struct stat& link, const struct stat& folder) {
    if (ProtectionSetting("protected_symlinks") == 0) return true;
    if (link.st_uid == ::geteuid()) return true;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return folder.st_uid == link.st_uid;
}

// Whether the open file `fd` is the root of a mount (a file bound over a
// name). False where the kernel does not say.
bool IsMountRoot(int fd) {
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx info {};
    return ::statx(fd, "", AT_EMPTY_PATH, 0, &info) == 0 && (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#else
    (void)fd;
    return false;
#endif
}

// An existing regular file, found by the kernel at `found`: the kernel
// decides whether this process may open it as a shell's ">" does, and the
// file is held, with the folder whose entry names it.
int TakeExistingFile(const QByteArray& path, const struct stat& found, SaveTarget& target) {
    // O_CREAT makes the kernel apply fs.protected_regular as well as the
    // permissions. The file exists, so nothing is made, unless it is
    // removed in the moment between; that shows as another inode below,
    // and the next look finds the empty file then made, as the shell's
    // open would have made it.
    Fd file(Retried(
        [&] { return ::open(path.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666); }));
    if (!file.Valid()) return errno;
    struct stat opened {};
    if (::fstat(file.Get(), &opened) != 0) return errno;
    if (!SameFile(opened, found)) return kChanged;
    const QByteArray real = PathOf(file.Get());
    if (real.isEmpty()) return ProcError(errno);
    auto [folder, name] = Split(real);
    if (!OpenFolder(folder, target.folder)) return errno;
    if (!StillThere(target.folder, name, opened)) return kChanged;
    target.name = name;
    target.mountPoint = IsMountRoot(file.Get());
    target.file = std::move(file);
    return 0;
}

// A name that does not exist yet, or a chain of dangling links: the links
// are followed one by one to the folder and name where the file would be
// made.
int TakeNewFile(const QByteArray& path, SaveTarget& target) {
    Step(testseam::SaveStep::FollowingDanglingLinks);
    auto [folderPath, name] = Split(path);
    Fd folder(OpenFolderAt(AT_FDCWD, folderPath));
    if (!folder.Valid()) return errno;
    for (int links = 0;; ++links) {
        if (name.isEmpty() || name == "." || name == "..") return EISDIR;
        struct stat info {};
        if (::fstatat(folder.Get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return errno;
            target.folder.path = PathOf(folder.Get());
            if (target.folder.path.isEmpty()) return ProcError(errno);
            target.folder.fd = std::move(folder);
            target.name = name;
            return 0;
        }
        if (!S_ISLNK(info.st_mode)) return kChanged;  // made meanwhile
        if (links == kMaxLinks) return ELOOP;
        struct stat folderInfo {};
        if (::fstat(folder.Get(), &folderInfo) != 0) return errno;
        if (!MayFollowLink(info, folderInfo)) return EACCES;
        const QByteArray text = LinkText(folder.Get(), name);
        if (text.isEmpty()) return errno;
        // The kernel walks the link's folder part; its last part is looked
        // at above, the next time round.
        const auto [nextFolder, nextName] = Split(text);
        Fd next(OpenFolderAt(folder.Get(), nextFolder));
        if (!next.Valid()) return errno;
        folder = std::move(next);
        name = nextName;
    }
}

int TryFindSaveTarget(const QByteArray& path, SaveTarget& target) {
    target = SaveTarget{};
    // O_PATH follows every link as open(2) does, under the kernel's
    // protections, and opens nothing for reading or writing.
    const Fd found(Retried([&] { return ::open(path.constData(), O_PATH | O_CLOEXEC); }));
    if (!found.Valid()) return errno == ENOENT ? TakeNewFile(path, target) : errno;
    if (::fstat(found.Get(), &target.info) != 0) return errno;
    if (!S_ISREG(target.info.st_mode)) return 0;  // refused by the caller, never opened
    return TakeExistingFile(path, target.info, target);
}

#ifdef LUMIVAR_HAVE_ACL
// Copies the ACL (or the permission bits) and the extended attributes of
// the open file `from` to the open file `to`.
bool CopyPermissionsAndAttributes(int to, int from) {
    return ::perm_copy_fd("", from, "", to, nullptr) == 0 && ::attr_copy_fd("", from, "", to, nullptr, nullptr) == 0;
}
#endif

// Gives the file `fd` the inode flags (chattr's: no dump, no access time,
// synchronous, ...) of the file `earlier`. False where the flags differ and
// cannot be set.
bool CopyFlags(int fd, int earlier) {
#ifdef FS_IOC_GETFLAGS
    int wanted = 0;
    // A file system without inode flags has none to keep.
    if (::ioctl(earlier, FS_IOC_GETFLAGS, &wanted) != 0) return true;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
    if (flags == wanted) return true;
    // Read back: a file system may take some flags and drop others.
    return ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && flags == wanted;
#else
    (void)fd;
    (void)earlier;
    return true;
#endif
}

}  // namespace

void Step(testseam::SaveStep step) {
    if (g_stepHook) g_stepHook(step);
}

QString ReasonText(int error) {
    switch (error) {
    case kChanged: return QStringLiteral("it changed during the save");
    case kNoProc: return QStringLiteral("saving needs the system's /proc, which is not mounted");
    default: return ErrorText(error);
    }
}

int ErrorNumberOf(int error) {
    switch (error) {
    case kChanged: return 0;
    case kNoProc: return ENOENT;
    default: return error;
    }
}

void Fd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool OpenFolder(const QByteArray& path, Folder& folder) {
    folder.fd.Reset(OpenFolderAt(AT_FDCWD, path));
    folder.path = path;
    return folder.fd.Valid();
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int FindSaveTarget(const QByteArray& path, SaveTarget& target) {
    int error = kChanged;
    for (int tries = 0; tries < kLookTries && error == kChanged; ++tries) error = TryFindSaveTarget(path, target);
    return error;
}

bool NamesStay(int folder) {
    // Asked of the folder held as a place: a folder that may be written and
    // searched but not read cannot be opened to read its flags.
    constexpr auto kStay = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    struct statx info {};
    return ::statx(folder, "", AT_EMPTY_PATH, 0, &info) == 0 &&
           (info.stx_attributes_mask & info.stx_attributes & kStay) != 0;
}

bool StillThere(const Folder& folder, const QByteArray& name, const struct stat& checked) {
    struct stat now {};
    return ::fstatat(folder.fd.Get(), name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, checked);
}

bool MadeTheSame(int fd, int earlier, const struct stat& info) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) return false;
    // Owner first: changing it clears the set-user-ID and set-group-ID
    // bits, which the mode below then restores.
    if ((made.st_uid != info.st_uid || made.st_gid != info.st_gid) &&
        Retried([&] { return ::fchown(fd, info.st_uid, info.st_gid); }) != 0) {
        return false;
    }
#ifdef LUMIVAR_HAVE_ACL
    if (!CopyPermissionsAndAttributes(fd, earlier)) return false;
#else
    // Built without the libraries that copy them: a file with any extended
    // attribute (an ACL is one) cannot be copied exactly.
    ssize_t names = -1;
    if (g_refuseAttributeLists) {
        errno = ENOTSUP;
    } else {
        names = ::flistxattr(earlier, nullptr, 0);
    }
    if (names > 0 || (names < 0 && errno != ENOTSUP)) return false;
#endif
    // The ACL carries the read, write and execute bits; the set-ID and
    // sticky bits go with the mode (which leaves an ACL's entries as they are).
    if (Retried([&] { return ::fchmod(fd, info.st_mode & 07777); }) != 0) return false;
    if (!CopyFlags(fd, earlier)) return false;
    return ::fstat(fd, &made) == 0 && made.st_uid == info.st_uid && made.st_gid == info.st_gid &&
           made.st_mode == info.st_mode;
}

QString QuotedFolder(const QByteArray& folder) { return Quoted(QDir::toNativeSeparators(QFile::decodeName(folder))); }

int WriteAllAt(int fd, const char* data, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t written = Retried([&] { return ::pwrite(fd, data, size, offset); });
        if (written < 0) return errno;
        if (written == 0) return EIO;
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return 0;
}

int CopyBytes(int from, int to, off_t size, const std::function<void()>& afterBlock) {
    std::vector<char> block(kBlock);
    for (off_t offset = 0; offset < size;) {
        const auto wanted = static_cast<size_t>(std::min<off_t>(size - offset, static_cast<off_t>(block.size())));
        const ssize_t got = Retried([&] { return ::pread(from, block.data(), wanted, offset); });
        if (got < 0) return errno;
        if (got == 0) return kChanged;  // shorter than it was a moment ago
        if (const int error = WriteAllAt(to, block.data(), static_cast<size_t>(got), offset); error != 0) return error;
        offset += got;
        if (afterBlock) afterBlock();
    }
    return 0;
}

int SameBytes(int file, int text, off_t size) {
    std::vector<char> held(kBlock);
    std::vector<char> wanted(kBlock);
    for (off_t offset = 0; offset < size;) {
        const auto length = static_cast<size_t>(std::min<off_t>(size - offset, off_t{kBlock}));
        const ssize_t got = Retried([&] { return ::pread(file, held.data(), length, offset); });
        if (got < 0) return errno;
        if (got == 0) return kChanged;  // shorter than the text
        const ssize_t gotText = Retried([&] { return ::pread(text, wanted.data(), static_cast<size_t>(got), offset); });
        if (gotText < 0) return errno;
        if (gotText != got || std::memcmp(held.data(), wanted.data(), static_cast<size_t>(got)) != 0) return kChanged;
        offset += got;
    }
    // The file ends where the text does.
    char past = 0;
    const ssize_t more = Retried([&] { return ::pread(file, &past, 1, size); });
    if (more < 0) return errno;
    return more == 0 ? 0 : kChanged;
}

int CreateUniqueFile(int folder, const QByteArray& prefix, mode_t mode, QByteArray& name) {
    int fd = -1;
    const int error = UniqueName(prefix, name, [&](const QByteArray& candidate) {
        fd = Retried([&] {
            return ::openat(folder, candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        });
        return fd < 0 ? errno : 0;
    });
    errno = error;
    return error == 0 ? fd : -1;
}

int CreateNamelessFile(int folder, mode_t mode) {
#ifdef O_TMPFILE
    if (g_refuseNameless) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return Retried([&] { return ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode); });
#else
    (void)folder;
    (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

int LinkNamelessFile(int fd, int folder, const QByteArray& name) {
    // The file is reached through its descriptor's entry in /proc, the way
    // open(2) describes for O_TMPFILE; AT_EMPTY_PATH would need privileges.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return Retried([&] { return ::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW); }) ==
                   0
               ? 0
               : ProcError(errno);
}

int NameNamelessFile(int fd, int folder, const QByteArray& prefix, QByteArray& name) {
    return UniqueName(prefix, name,
                      [&](const QByteArray& candidate) { return LinkNamelessFile(fd, folder, candidate); });
}

int RenameNoReplace(int folder, const QByteArray& from, const QByteArray& to) {
    Step(testseam::SaveStep::RenamingToAFreeName);
    if (g_renameNoReplaceError != 0) {
        errno = g_renameNoReplaceError;
    } else if (Retried([&] {
                   return ::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE);
               }) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    // A file system that cannot rename without replacing: a second name,
    // which is never made over a taken one, then the first one removed.
    if (Retried([&] { return ::linkat(folder, from.constData(), folder, to.constData(), 0); }) != 0) return errno;
    (void)::unlinkat(folder, from.constData(), 0);
    return 0;
}

int RenameUnique(int folder, const QByteArray& from, const QByteArray& prefix, QByteArray& name) {
    return UniqueName(prefix, name,
                      [&](const QByteArray& candidate) { return RenameNoReplace(folder, from, candidate); });
}

void SyncFolder(int folder) {
    const Fd dir(Retried([&] { return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (dir.Valid()) (void)Retried([&] { return ::fsync(dir.Get()); });
}

}  // namespace fw::detail

void fw::testseam::RefuseNamelessFiles(bool refuse) { detail::g_refuseNameless = refuse; }

void fw::testseam::FailRenamesWithoutReplacing(int error) { detail::g_renameNoReplaceError = error; }

void fw::testseam::RefuseAttributeLists(bool refuse) { detail::g_refuseAttributeLists = refuse; }

void fw::testseam::OnSaveStep(std::function<void(SaveStep)> hook) { detail::g_stepHook = std::move(hook); }
