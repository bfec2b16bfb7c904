#include "safefile.h"

#include "exceptions.h"
#include "fileinfo_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include "posixfile_p.h"
#include "writeinto_p.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <utility>
#else
#include <QSaveFile>
#endif

namespace fw {

namespace {

[[noreturn]] void Throw(const QString& message, int error = 0) { throw IOException(message, error); }

}  // namespace

#ifdef Q_OS_UNIX

namespace {

using detail::FolderOf;
using detail::ResolvedTarget;
using detail::Retried;

// The hidden name a new file has in the target's folder until it takes the
// target's place.
constexpr const char* kNewFilePrefix = ".lumivar-";

// Why no new file can be made in a folder, for messages.
QString FolderRefusal(const QByteArray& folder, int error) {
    const bool refused = error == EACCES || error == EPERM || error == EROFS;
    return (refused ? QStringLiteral("the folder %1 does not allow new files (%2)")
                    : QStringLiteral("no new file can be made in the folder %1 (%2)"))
        .arg(detail::QuotedFolder(folder), detail::ErrorText(error));
}

}  // namespace

class SafeFileWriter::Impl {
public:
    explicit Impl(const QString& path) : name_(QFileInfo(path).fileName()) {
        int loop = 0;
        target_ = ResolvedTarget(path, loop);
        folder_ = FolderOf(target_);
        spareFolder_ = folder_;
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
        MakeNewFile();
    }

    ~Impl() { Discard(); }

    void Write(const QByteArray& bytes) {
        if (fd_ < 0) Fail(EBADF);
        const int error = detail::WriteAllAt(fd_, bytes.constData(), static_cast<size_t>(bytes.size()), size_);
        if (error != 0) Fail(error);
        size_ += bytes.size();
    }

    void Commit() {
        if (fd_ < 0) Fail(EBADF);
        // The data must be on the disk before the file is put in place; a
        // full disk or an I/O error often shows only here.
        if (Retried([&] { return ::fsync(fd_); }) != 0 && errno != EINVAL) Fail(errno);
        struct stat written {};
        if (::fstat(fd_, &written) != 0) Fail(errno);
        if (written.st_size != size_) {
            Fail(0, QStringLiteral("only %1 of its %2 bytes reached the disk").arg(written.st_size).arg(size_));
        }
        // The earlier file as it is now, not as it was when the save began.
        struct stat earlier {};
        if (::stat(target_.constData(), &earlier) != 0) {
            if (errno != ENOENT) Fail(errno);
            existed_ = false;  // none, or removed meanwhile: the file is made anew
            if (refusal_ != 0) Fail(refusal_, FolderRefusal(folder_, refusal_));
            if (restricted_) {
                // A named new file began private; a file made anew gets the
                // usual permissions, those the process's umask allows.
                const mode_t mask = ::umask(0);
                ::umask(mask);
                if (Retried([&] { return ::fchmod(fd_, 0666 & ~mask); }) != 0) Fail(errno);
            }
            PutInPlace();
            return;
        }
        if (!S_ISREG(earlier.st_mode)) {
            existed_ = false;  // nothing of the earlier file is left to keep
            Fail(0, QStringLiteral("it is now %1, not a regular file").arg(detail::FileKindText(earlier.st_mode)));
        }
        existed_ = true;
        if (refusal_ == 0 && earlier.st_nlink == 1 && detail::MadeTheSame(fd_, target_, earlier)) {
            PutInPlace();
            return;
        }
        // A file that the new one cannot copy exactly is written into.
        try {
            detail::WriteIntoFile(target_, name_, fd_, size_, spareFolder_);
        } catch (...) {
            Discard();
            throw;
        }
        Discard();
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
    // The file that takes the text: a nameless one in the target's folder,
    // which vanishes with the process if it dies, or a named one where the
    // file system makes no nameless files. Where the folder takes no new
    // files but the target itself may be written, the text waits in a
    // nameless file in the user's temporary folder, to be written into the
    // target.
    void MakeNewFile() {
        fd_ = detail::CreateNamelessFile(folder_);
        if (fd_ >= 0) return;
        // Private until it has the earlier file's permissions.
        restricted_ = existed_;
        fd_ = detail::CreateUniqueFile(folder_, kNewFilePrefix, existed_ ? 0600 : 0666, temp_);
        if (fd_ >= 0) return;
        const int error = errno;
        const bool refused = error == EACCES || error == EPERM || error == EROFS;
        if (refused && existed_) {
            spareFolder_ = QFile::encodeName(QDir::tempPath());
            fd_ = detail::CreateNamelessFile(spareFolder_);
            if (fd_ < 0) {
                QByteArray named;
                fd_ = detail::CreateUniqueFile(spareFolder_, kNewFilePrefix, 0600, named);
                if (fd_ >= 0) ::unlink(named.constData());
            }
            if (fd_ >= 0) {
                refusal_ = error;
                return;
            }
            const int spare = errno;
            Throw(QStringLiteral("The file %1 could not be saved: %2, and no temporary file can be made in the "
                                 "folder %3 (%4). It was left as it was.")
                      .arg(detail::Quoted(name_), FolderRefusal(folder_, error), detail::QuotedFolder(spareFolder_),
                           detail::ErrorText(spare)),
                  spare);
        }
        if (existed_) {
            Throw(QStringLiteral("The file %1 could not be saved: %2, so the file cannot be replaced safely. It "
                                 "was left as it was.")
                      .arg(detail::Quoted(name_), FolderRefusal(folder_, error)),
                  error);
        }
        Throw(QStringLiteral("The file %1 could not be created: %2.")
                  .arg(detail::Quoted(name_), refused ? FolderRefusal(folder_, error) : detail::ErrorText(error)),
              error);
    }

    // Puts the new file in the target's place: a nameless file first gets a
    // name of its own beside the target, then the rename replaces the
    // target in one step.
    void PutInPlace() {
        if (temp_.isEmpty()) {
            const int error = detail::NameNamelessFile(fd_, folder_, kNewFilePrefix, temp_);
            if (error != 0) Fail(error);
        }
        const int fd = std::exchange(fd_, -1);
        // On Linux a close interrupted by a signal has still closed the
        // file, and the data is on the disk already: no failure.
        if (::close(fd) != 0 && errno != EINTR) Fail(errno);
        if (Retried([&] { return ::rename(temp_.constData(), target_.constData()); }) != 0) Fail(errno);
        temp_.clear();
        detail::SyncFolder(folder_);
    }

    [[noreturn]] void Fail(int error, const QString& reason = QString()) {
        Discard();
        Throw(QStringLiteral("The file %1 could not be written: %2. %3")
                  .arg(detail::Quoted(name_), reason.isEmpty() ? detail::ErrorText(error) : reason,
                       existed_ ? QStringLiteral("The earlier file was left as it was.")
                                : QStringLiteral("Nothing was saved.")),
              error);
    }

    QString name_;            // the name the user chose, for messages
    QByteArray target_;       // the file that is saved, every link followed
    QByteArray folder_;       // its folder, where the new file is made
    QByteArray spareFolder_;  // where the earlier text is copied when the file is written into
    bool existed_ = false;
    bool restricted_ = false;  // the new file is named and began private
    int refusal_ = 0;          // why the folder takes no new files, where it takes none
    int fd_ = -1;
    QByteArray temp_;  // the new file's name while it has one of its own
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
