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
#else
#include <QSaveFile>
#endif

namespace fw {

namespace {

[[noreturn]] void Throw(const QString& message, int error = 0) { throw IOException(message, error); }

// The file that a save to `path` writes: a symbolic link is followed, so the
// link stays and its target gets the new text.
QString ResolvedTarget(const QString& path) {
    QString target = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(target);
        if (!info.isSymLink()) return target;
        target = info.symLinkTarget();  // absolute, also when the link dangles
    }
    return target;  // a loop of links: the open below reports it
}

}  // namespace

#ifdef Q_OS_UNIX

class SafeFileWriter::Impl {
public:
    explicit Impl(const QString& path)
        : name_(QFileInfo(path).fileName()), target_(ResolvedTarget(path)), folder_(QFileInfo(target_).absolutePath()) {
        const QByteArray target = QFile::encodeName(target_);
        struct stat info {};
        if (::stat(target.constData(), &info) == 0) {
            exists_ = true;
            if (!S_ISREG(info.st_mode)) {
                Throw(QStringLiteral("The file %1 was not saved: it is %2, not a regular file, and is left as it "
                                     "was. Choose another name.")
                          .arg(detail::Quoted(name_), detail::FileKindText(info.st_mode)));
            }
            mode_ = info.st_mode & 07777;
            uid_ = info.st_uid;
            gid_ = info.st_gid;
            if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) {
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
        } else {
            // A new file gets the usual permissions: readable and writable
            // by everyone the process's umask allows.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode_ = 0666 & ~mask;
        }

        QByteArray pattern =
            QFile::encodeName(QDir(folder_).filePath(QLatin1Char('.') + QFileInfo(target_).fileName()));
        pattern += ".XXXXXX";
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) {
            const int error = errno;
            if (error == EACCES || error == EPERM || error == EROFS) {
                if (exists_) {
                    Throw(QStringLiteral("The file %1 could not be saved: the folder %2 does not allow new files "
                                         "(%3), so the file cannot be replaced safely. It was left as it was.")
                              .arg(detail::Quoted(name_), detail::Quoted(QDir::toNativeSeparators(folder_)),
                                   detail::ErrorText(error)),
                          error);
                }
                Throw(QStringLiteral("The file %1 could not be created: the folder %2 does not allow new files (%3).")
                          .arg(detail::Quoted(name_), detail::Quoted(QDir::toNativeSeparators(folder_)),
                               detail::ErrorText(error)),
                      error);
            }
            Throw(QStringLiteral("The file %1 could not be created: %2.")
                      .arg(detail::Quoted(name_), detail::ErrorText(error)),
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
            const ssize_t written = ::write(fd_, data, static_cast<size_t>(left));
            if (written < 0) {
                if (errno == EINTR) continue;
                Fail(errno);
            }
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
        if (::fsync(fd_) != 0 && errno != EINVAL) Fail(errno);
        struct stat info {};
        if (::fstat(fd_, &info) != 0) Fail(errno);
        if (info.st_size != size_) {
            Fail(0, QStringLiteral("only %1 of its %2 bytes reached the disk").arg(info.st_size).arg(size_));
        }
        // Owner first: changing it clears the set-user-ID and set-group-ID
        // bits, which the mode below then restores.
        if (exists_ && (info.st_uid != uid_ || info.st_gid != gid_)) {
            if (::fchown(fd_, uid_, gid_) != 0 && errno == EPERM) {
                // Not allowed to give the file away: keep at least its group.
                (void)::fchown(fd_, static_cast<uid_t>(-1), gid_);
            }
        }
        if (::fchmod(fd_, mode_) != 0) Fail(errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) Fail(errno);
        if (::rename(temp_.constData(), QFile::encodeName(target_).constData()) != 0) Fail(errno);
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
    [[noreturn]] void Fail(int error, const QString& reason = QString()) {
        Discard();
        Throw(QStringLiteral("The file %1 could not be written: %2. %3")
                  .arg(detail::Quoted(name_), reason.isEmpty() ? detail::ErrorText(error) : reason,
                       exists_ ? QStringLiteral("The earlier file was left as it was.")
                               : QStringLiteral("Nothing was saved.")),
              error);
    }

    // Makes the rename itself durable. The file is complete either way, so
    // a folder that cannot be synced is no failure of the save.
    void SyncFolder() const {
        const int dir = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return;
        (void)::fsync(dir);
        ::close(dir);
    }

    QString name_;
    QString target_;
    QString folder_;
    bool exists_ = false;
    mode_t mode_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    int fd_ = -1;
    QByteArray temp_;  // path of the temporary file while it exists
    off_t size_ = 0;   // bytes written
};

#else  // not Q_OS_UNIX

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
