#include "posixfile_p.h"

#include "fileinfo_p.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>
#ifdef LUMIVAR_HAVE_ACL
#include <acl/libacl.h>
#include <attr/libattr.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace fw::detail {

namespace {

// How many random names are tried before giving up on a folder.
constexpr int kNameTries = 100;

// `prefix` and six random letters or digits.
QByteArray RandomName(const QByteArray& prefix) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = prefix;
    for (int i = 0; i < 6; ++i) name += kLetters[QRandomGenerator::system()->bounded(int{sizeof kLetters} - 1)];
    return name;
}

// A folder's real path with no symbolic link left in it, or the path as it
// is when the folder cannot be resolved (it is missing, say, or is a working
// folder that has been removed).
QByteArray RealFolder(const QByteArray& folder) {
    char* real = ::realpath(folder.constData(), nullptr);
    if (real == nullptr) return folder;
    QByteArray result(real);
    std::free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath allocates with malloc
    return result;
}

// The text of the symbolic link at `path`, or an empty text when it cannot be read.
QByteArray LinkText(const QByteArray& path) {
    QByteArray text(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(path.constData(), text.data(), static_cast<size_t>(text.size()));
        if (length < 0) return {};
        if (length < text.size()) return text.left(length);
        text.resize(text.size() * 2);
    }
}

#ifdef LUMIVAR_HAVE_ACL
// Copies the ACL (or the permission bits) and the extended attributes of
// the file at `path` to the file `fd`.
bool CopyPermissionsAndAttributes(int fd, const QByteArray& path) {
    // The earlier file read through a descriptor where it may be read; a
    // file the process may write but not read is read by its path.
    const int source = Retried([&] { return ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); });
    const char* from = path.constData();
    if (source < 0) {
        // The new file by its descriptor's entry in /proc: it may have no name.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        const char* to = self.constData();
        return ::perm_copy_file(from, to, nullptr) == 0 && ::attr_copy_file(from, to, nullptr, nullptr) == 0;
    }
    const bool copied = ::perm_copy_fd(from, source, from, fd, nullptr) == 0 &&
                        ::attr_copy_fd(from, source, from, fd, nullptr, nullptr) == 0;
    ::close(source);
    return copied;
}
#endif

}  // namespace

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray ResolvedTarget(const QString& path, int& error) {
    error = 0;
    QByteArray current = QFile::encodeName(path);
    // The kernel's own limit on links followed for one path.
    constexpr int kMaxLinks = 40;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(current.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        if (links == kMaxLinks) {
            error = ELOOP;
            break;
        }
        const QByteArray text = LinkText(current);
        if (text.isEmpty()) break;
        current = text.startsWith('/') ? text : RealFolder(FolderOf(current)) + '/' + text;
    }
    // Named from its real folder, so that messages name the folder the file is in.
    const QByteArray name = current.mid(current.lastIndexOf('/') + 1);
    if (name.isEmpty() || name == "." || name == "..") return current;
    return RealFolder(FolderOf(current)) + '/' + name;
}

bool MadeTheSame(int fd, const QByteArray& path, const struct stat& earlier) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) return false;
    // Owner first: changing it clears the set-user-ID and set-group-ID
    // bits, which the mode below then restores.
    if ((made.st_uid != earlier.st_uid || made.st_gid != earlier.st_gid) &&
        Retried([&] { return ::fchown(fd, earlier.st_uid, earlier.st_gid); }) != 0) {
        return false;
    }
#ifdef LUMIVAR_HAVE_ACL
    if (!CopyPermissionsAndAttributes(fd, path)) return false;
#endif
    // The ACL carries the read, write and execute bits; the set-ID and
    // sticky bits go with the mode (which leaves an ACL's entries as they are).
    if (Retried([&] { return ::fchmod(fd, earlier.st_mode & 07777); }) != 0) return false;
    return ::fstat(fd, &made) == 0 && made.st_uid == earlier.st_uid && made.st_gid == earlier.st_gid &&
           made.st_mode == earlier.st_mode;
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

int CopyBytes(int from, int to, off_t size) {
    std::vector<char> block(size_t{64} * 1024);
    for (off_t offset = 0; offset < size;) {
        const auto wanted = static_cast<size_t>(std::min<off_t>(size - offset, static_cast<off_t>(block.size())));
        const ssize_t got = Retried([&] { return ::pread(from, block.data(), wanted, offset); });
        if (got < 0) return errno;
        if (got == 0) return EIO;  // shorter than it was a moment ago
        if (const int error = WriteAllAt(to, block.data(), static_cast<size_t>(got), offset); error != 0) return error;
        offset += got;
    }
    return 0;
}

int CreateUniqueFile(const QByteArray& folder, const QByteArray& prefix, mode_t mode, QByteArray& path) {
    for (int tries = 0; tries < kNameTries; ++tries) {
        const QByteArray candidate = folder + '/' + RandomName(prefix);
        const int fd = Retried(
            [&] { return ::open(candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode); });
        if (fd >= 0) {
            path = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

int CreateNamelessFile(const QByteArray& folder) {
#ifdef O_TMPFILE
    return Retried([&] { return ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); });
#else
    (void)folder;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

int NameNamelessFile(int fd, const QByteArray& folder, const QByteArray& prefix, QByteArray& path) {
    // The file is reached through its descriptor's entry in /proc, the way
    // open(2) describes for O_TMPFILE; AT_EMPTY_PATH would need privileges.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int tries = 0; tries < kNameTries; ++tries) {
        const QByteArray candidate = folder + '/' + RandomName(prefix);
        if (Retried([&] {
                return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, candidate.constData(), AT_SYMLINK_FOLLOW);
            }) == 0) {
            path = candidate;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

void SyncFolder(const QByteArray& folder) {
    const int dir = Retried([&] { return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (dir < 0) return;
    (void)Retried([&] { return ::fsync(dir); });
    ::close(dir);
}

}  // namespace fw::detail
