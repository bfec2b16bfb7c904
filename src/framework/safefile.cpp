#include "safefile.h"

#include "exceptions.h"
#include "fileinfo_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#ifdef LUMIVAR_HAVE_ACL
#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#endif
#else
#include <QSaveFile>
#endif

namespace fw {

namespace {

[[noreturn]] void Throw(const QString& message, int error = 0) { throw IOException(message, error); }

}  // namespace

#ifdef Q_OS_UNIX

namespace {

// Runs a system call again while a signal interrupts it.
template <typename Call>
auto Retried(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

// The folder part of a path ("/" for a file at the root).
QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// A folder's real path with no symbolic link left in it, or the path as it
// is when the folder cannot be resolved (it is missing, say).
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

// The file that open(2) of `path` reaches, as the kernel finds it: every
// symbolic link on the way is followed, a relative link counted from the
// folder the link really is in (never from a path cleaned as text, where
// "alias/.." is not the folder that holds alias). The file itself need not
// exist: a dangling link gives the file it would create. `error` becomes
// ELOOP when the links go round in a circle.
QByteArray ResolvedTarget(const QString& path, int& error) {
    error = 0;
    QByteArray current = QFile::encodeName(path);
    if (!current.startsWith('/')) current = QFile::encodeName(QDir::currentPath()) + '/' + current;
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
    const qsizetype slash = current.lastIndexOf('/');
    const QByteArray name = current.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..") return current;
    return RealFolder(FolderOf(current)) + '/' + name;
}

#ifdef LUMIVAR_HAVE_ACL
// Collects the first failure that libacl or libattr reports while copying.
struct CopyErrors : error_context {
    CopyErrors() : error_context{&Record, nullptr, nullptr} {}
    int first = 0;
    static void Record(error_context* context, const char* /*format*/, ...) {
        auto* self = static_cast<CopyErrors*>(context);
        if (self->first == 0) self->first = errno != 0 ? errno : EIO;
    }
};
#endif

}  // namespace

class SafeFileWriter::Impl {
public:
    explicit Impl(const QString& path) : name_(QFileInfo(path).fileName()) {
        int loop = 0;
        target_ = ResolvedTarget(path, loop);
        folder_ = FolderOf(target_);
        if (loop != 0) {
            Throw(QStringLiteral("The file %1 could not be saved: %2.")
                      .arg(detail::Quoted(name_), detail::ErrorText(loop)),
                  loop);
        }
        struct stat info {};
        if (::stat(target_.constData(), &info) == 0) {
            existed_ = true;
            if (!S_ISREG(info.st_mode)) {
                Throw(QStringLiteral("The file %1 was not saved: it is %2, not a regular file, and is left as it "
                                     "was. Choose another name.")
                          .arg(detail::Quoted(name_), detail::FileKindText(info.st_mode)));
            }
            if (::faccessat(AT_FDCWD, target_.constData(), W_OK, AT_EACCESS) != 0) {
                const int error = errno;
                Throw(QStringLiteral("The file %1 could not be saved: %2. It was left as it was.")
                          .arg(detail::Quoted(name_), detail::ErrorText(error)),
                      error);
            }
        } else if (errno != ENOENT) {
            const int error = errno;
            Throw(QStringLiteral("The file %1 could not be saved: %2.")
                      .arg(detail::Quoted(name_), detail::ErrorText(error)),
                  error);
        }

        // A short name of its own, so that any name the target may have fits.
        QByteArray pattern = folder_ + "/.lumivar-XXXXXX";
        fd_ = Retried([&] { return ::mkostemp(pattern.data(), O_CLOEXEC); });
        if (fd_ < 0) {
            const int error = errno;
            const bool refused = error == EACCES || error == EPERM || error == EROFS;
            const QString reason = (refused ? QStringLiteral("the folder %1 does not allow new files (%2)")
                                            : QStringLiteral("no new file can be made in the folder %1 (%2)"))
                                       .arg(detail::Quoted(QDir::toNativeSeparators(QFile::decodeName(folder_))),
                                            detail::ErrorText(error));
            if (existed_) {
                Throw(QStringLiteral("The file %1 could not be saved: %2, so the file cannot be replaced safely. It "
                                     "was left as it was.")
                          .arg(detail::Quoted(name_), reason),
                      error);
            }
            Throw(QStringLiteral("The file %1 could not be created: %2.")
                      .arg(detail::Quoted(name_), refused ? reason : detail::ErrorText(error)),
                  error);
        }
        temp_ = pattern;
    }

    ~Impl() { Discard(); }

    void Write(const QByteArray& bytes) {
        if (fd_ < 0) Fail(EBADF);
        const char* data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t written = Retried([&] { return ::write(fd_, data, static_cast<size_t>(left)); });
            if (written < 0) Fail(errno);
            if (written == 0) Fail(EIO);
            data += written;
            left -= written;
            size_ += written;
        }
    }

    void Commit() {
        if (fd_ < 0) Fail(EBADF);
        // The data must be on the disk before the new file takes the old
        // one's place; a full disk or an I/O error often shows only here.
        if (Retried([&] { return ::fsync(fd_); }) != 0 && errno != EINVAL) Fail(errno);
        struct stat info {};
        if (::fstat(fd_, &info) != 0) Fail(errno);
        if (info.st_size != size_) {
            Fail(0, QStringLiteral("only %1 of its %2 bytes reached the disk").arg(info.st_size).arg(size_));
        }
        TakeOverMetadata(info);
        const int fd = fd_;
        fd_ = -1;
        // On Linux a close interrupted by a signal has still closed the
        // file, and the data is on the disk already: no failure.
        if (::close(fd) != 0 && errno != EINTR) Fail(errno);
        if (Retried([&] { return ::rename(temp_.constData(), target_.constData()); }) != 0) FailToReplace(errno);
        temp_.clear();
        SyncFolder();
    }

    void Discard() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if (!temp_.isEmpty()) {
            ::unlink(temp_.constData());
            temp_.clear();
        }
    }

private:
    // Gives the new file what the earlier one has at this moment (read now,
    // not when the save began): owner and group where the process may set
    // them, then the permissions with any ACL, and the extended attributes.
    // The new file starts with mode 600, so a step that fails never leaves
    // it open to more users than the earlier file was.
    void TakeOverMetadata(const struct stat& written) {
        struct stat earlier {};
        if (::stat(target_.constData(), &earlier) != 0) {
            if (errno != ENOENT) Fail(errno);
            existed_ = false;  // none, or removed meanwhile: the file is made anew
            // It gets the usual permissions: readable and writable by
            // everyone the process's umask allows.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            if (Retried([&] { return ::fchmod(fd_, 0666 & ~mask); }) != 0) Fail(errno);
            return;
        }
        if (!S_ISREG(earlier.st_mode)) {
            existed_ = false;  // nothing of the earlier file is left to keep
            Fail(0, QStringLiteral("it is now %1, not a regular file").arg(detail::FileKindText(earlier.st_mode)));
        }
        existed_ = true;
        // Owner first: changing it clears the set-user-ID and set-group-ID
        // bits, which the mode below then restores.
        if (written.st_uid != earlier.st_uid || written.st_gid != earlier.st_gid) {
            if (Retried([&] { return ::fchown(fd_, earlier.st_uid, earlier.st_gid); }) != 0 && errno == EPERM) {
                // Not allowed to give the file away: keep at least its group.
                (void)Retried([&] { return ::fchown(fd_, static_cast<uid_t>(-1), earlier.st_gid); });
            }
        }
#ifdef LUMIVAR_HAVE_ACL
        CopyPermissionsAndAttributes();
#endif
        // The ACL carries the read, write and execute bits; the set-ID and
        // sticky bits go with the mode (which leaves an ACL's entries as they are).
        if (Retried([&] { return ::fchmod(fd_, earlier.st_mode & 07777); }) != 0) Fail(errno);
    }

#ifdef LUMIVAR_HAVE_ACL
    void CopyPermissionsAndAttributes() {
        // The earlier file read through a descriptor where it may be read;
        // a file the process may write but not read is read by its path.
        const int source =
            Retried([&] { return ::open(target_.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); });
        CopyErrors errors;
        const char* from = target_.constData();
        const char* to = temp_.constData();
        int copied = 0;
        if (source >= 0) {
            copied = ::perm_copy_fd(from, source, to, fd_, &errors);
            if (copied == 0) copied = ::attr_copy_fd(from, source, to, fd_, nullptr, &errors);
            ::close(source);
        } else {
            copied = ::perm_copy_file(from, to, &errors);
            if (copied == 0) copied = ::attr_copy_file(from, to, nullptr, &errors);
        }
        if (copied != 0) {
            const int error = errors.first != 0 ? errors.first : EIO;
            Fail(error, QStringLiteral("its permissions and attributes could not be carried over (%1)")
                            .arg(detail::ErrorText(error)));
        }
    }
#endif

    [[noreturn]] void Fail(int error, const QString& reason = QString()) {
        Discard();
        Throw(QStringLiteral("The file %1 could not be written: %2. %3")
                  .arg(detail::Quoted(name_), reason.isEmpty() ? detail::ErrorText(error) : reason,
                       existed_ ? QStringLiteral("The earlier file was left as it was.")
                                : QStringLiteral("Nothing was saved.")),
              error);
    }

    // The rename failed. A folder with the sticky bit (such as /tmp) lets
    // only the owner of a file (or of the folder) replace it.
    [[noreturn]] void FailToReplace(int error) {
        struct stat folder {};
        struct stat earlier {};
        if ((error == EPERM || error == EACCES) && ::stat(folder_.constData(), &folder) == 0 &&
            (folder.st_mode & S_ISVTX) != 0 && ::stat(target_.constData(), &earlier) == 0 &&
            earlier.st_uid != ::geteuid()) {
            Fail(error, QStringLiteral("the folder %1 lets only the file's owner replace it (%2)")
                            .arg(detail::Quoted(QDir::toNativeSeparators(QFile::decodeName(folder_))),
                                 detail::ErrorText(error)));
        }
        Fail(error);
    }

    // Makes the rename itself durable. The file is complete either way, so
    // a folder that cannot be synced is no failure of the save.
    void SyncFolder() const {
        const int dir = ::open(folder_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return;
        (void)Retried([&] { return ::fsync(dir); });
        ::close(dir);
    }

    QString name_;       // the name the user chose, for messages
    QByteArray target_;  // the file that is replaced, every link followed
    QByteArray folder_;  // its folder, where the temporary file is made
    bool existed_ = false;
    int fd_ = -1;
    QByteArray temp_;  // path of the temporary file while it exists
    off_t size_ = 0;   // bytes written
};

#else  // not Q_OS_UNIX

namespace {

// The file that a save to `path` writes: a symbolic link is followed, so the
// link stays and its target gets the new text.
QString ResolvedTarget(const QString& path) {
    QString target = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(target);
        if (!info.isSymLink()) return target;
        target = info.symLinkTarget();
    }
    return target;  // a loop of links: the open below reports it
}

}  // namespace

// Elsewhere Qt's QSaveFile does the replacing; every step is checked, since
// its commit can report success after a write that failed.
class SafeFileWriter::Impl {
public:
    explicit Impl(const QString& path) : name_(QFileInfo(path).fileName()), file_(ResolvedTarget(path)) {
        const QFileInfo info(file_.fileName());
        exists_ = info.exists();
        if (exists_ && !info.isFile()) {
            Throw(QStringLiteral("The file %1 was not saved: it is not a regular file, and is left as it was. "
                                 "Choose another name.")
                      .arg(detail::Quoted(name_)));
        }
        file_.setDirectWriteFallback(false);
        if (!file_.open(QIODevice::WriteOnly)) {
            Throw(QStringLiteral("The file %1 could not be created: %2.")
                      .arg(detail::Quoted(name_), file_.errorString()));
        }
    }
    void Write(const QByteArray& bytes) {
        if (file_.write(bytes) != bytes.size()) Fail(file_.errorString());
        size_ += bytes.size();
    }
    void Commit() {
        if (!file_.flush() || file_.size() != size_) Fail(file_.errorString());
        if (!file_.commit() || file_.error() != QFileDevice::NoError) Fail(file_.errorString());
        if (QFileInfo(file_.fileName()).size() != size_) Fail(QStringLiteral("not all of it reached the disk"));
    }
    void Discard() { file_.cancelWriting(); }

private:
    [[noreturn]] void Fail(const QString& reason) {
        file_.cancelWriting();
        Throw(QStringLiteral("The file %1 could not be written: %2. %3")
                  .arg(detail::Quoted(name_), reason,
                       exists_ ? QStringLiteral("The earlier file was left as it was.")
                               : QStringLiteral("Nothing was saved.")));
    }
    QString name_;
    QSaveFile file_;
    bool exists_ = false;
    qint64 size_ = 0;
};

#endif

SafeFileWriter::SafeFileWriter(const QString& path) : impl_(std::make_unique<Impl>(path)) {}
SafeFileWriter::~SafeFileWriter() = default;
void SafeFileWriter::Write(const QByteArray& bytes) { impl_->Write(bytes); }
void SafeFileWriter::Commit() { impl_->Commit(); }
void SafeFileWriter::Discard() { impl_->Discard(); }

void WriteWholeFile(const QString& path, const QByteArray& bytes) {
    SafeFileWriter writer(path);
    writer.Write(bytes);
    writer.Commit();
}

}  // namespace fw
