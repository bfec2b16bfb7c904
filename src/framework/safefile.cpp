#include "safefile.h"

#include "exceptions.h"
#include "fileinfo_p.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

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
        const int error = detail::FindSaveTarget(QFile::encodeName(path), target_);
        const mode_t found = target_.info.st_mode;
        if (error != 0) {
            Throw(QStringLiteral("The file %1 could not be saved: %2.%3")
                      .arg(detail::Quoted(name_), detail::ReasonText(error),
                           found != 0 ? QStringLiteral(" It was left as it was.") : QString()),
                  detail::ErrorNumberOf(error));
        }
        if (found != 0 && !S_ISREG(found)) {
            Throw(QStringLiteral("The file %1 was not saved: it is %2, not a regular file, and is left as it "
                                 "was. Choose another name.")
                      .arg(detail::Quoted(name_), detail::FileKindText(found)));
        }
        existed_ = target_.file.Valid();
        MakeNewFile();
    }

    ~Impl() { Discard(); }

    void Write(const QByteArray& bytes) {
        if (!fd_.Valid()) Fail(EBADF);
        const int error = detail::WriteAllAt(fd_.Get(), bytes.constData(), static_cast<size_t>(bytes.size()), size_);
        if (error != 0) Fail(error);
        size_ += bytes.size();
    }

    void Commit() {
        if (!fd_.Valid()) Fail(EBADF);
        // The data must be on the disk before the file is put in place; a
        // full disk or an I/O error often shows only here.
        if (Retried([&] { return ::fsync(fd_.Get()); }) != 0 && errno != EINVAL) Fail(errno);
        struct stat written {};
        if (::fstat(fd_.Get(), &written) != 0) Fail(errno);
        if (written.st_size != size_) {
            Fail(0, QStringLiteral("only %1 of its %2 bytes reached the disk").arg(written.st_size).arg(size_));
        }
        // What the name holds now, no link followed.
        struct stat now {};
        if (::fstatat(Folder(), target_.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) Fail(errno);
            // Removed meanwhile by another program: it stays removed, and
            // no file is made in its place.
            if (existed_) Fail(detail::kChanged);
            PutInPlace(false);
            return;
        }
        if (!existed_ || !detail::SameFile(now, target_.info)) {
            // Another file, a link or something else took the name: it is
            // not what was checked, and stays as it is.
            if (S_ISREG(now.st_mode) || S_ISLNK(now.st_mode)) Fail(detail::kChanged);
            Fail(0, QStringLiteral("it is now %1, not a regular file").arg(detail::FileKindText(now.st_mode)));
        }
        // The earlier file as it is now, not as it was when the save began.
        if (!aside_ && !target_.mountPoint && now.st_nlink == 1 &&
            detail::MadeTheSame(fd_.Get(), target_.file.Get(), now) && PutInPlace(true)) {
            return;
        }
        // A file that the new one cannot copy exactly, or that no rename
        // can replace, is written into.
        try {
            detail::WriteIntoFile(target_.folder, target_.name, now, name_, fd_.Get(), size_,
                                  aside_ ? spareFolder_ : target_.folder);
        } catch (...) {
            Discard();
            throw;
        }
        Discard();
    }

    void Discard() {
        fd_.Reset();
        if (!temp_.isEmpty()) {
            ::unlinkat(Folder(), temp_.constData(), 0);
            temp_.clear();
        }
    }

private:
    int Folder() const { return target_.folder.fd.Get(); }

    // The file that takes the text: a nameless one in the target's folder,
    // which vanishes with the process if it dies, or a named one where the
    // file system makes no nameless files. Where the folder takes no new
    // files, or keeps every name it is given, but the target itself may be
    // written, the text waits in the user's temporary folder, to be written
    // into the target.
    void MakeNewFile() {
        const QByteArray& folder = target_.folder.path;
        // A folder whose names cannot be removed (chattr +a or +i) would
        // keep a name given to the new file, and no rename can replace the
        // earlier one there.
        if (existed_ && detail::NamesStay(Folder())) {
            MakeSpareFile(QStringLiteral("names in the folder %1 cannot be removed").arg(detail::QuotedFolder(folder)));
            return;
        }
        fd_.Reset(detail::CreateNamelessFile(Folder(), 0666));
        if (fd_.Valid()) return;
        // Private until it has the earlier file's permissions.
        fd_.Reset(detail::CreateUniqueFile(Folder(), kNewFilePrefix, existed_ ? 0600 : 0666, temp_));
        if (fd_.Valid()) return;
        const int error = errno;
        const bool refused = error == EACCES || error == EPERM || error == EROFS;
        if (refused && existed_) {
            MakeSpareFile(FolderRefusal(folder, error));
            return;
        }
        if (existed_) {
            Throw(QStringLiteral("The file %1 could not be saved: %2, so the file cannot be replaced safely. It "
                                 "was left as it was.")
                      .arg(detail::Quoted(name_), FolderRefusal(folder, error)),
                  error);
        }
        Throw(QStringLiteral("The file %1 could not be created: %2.")
                  .arg(detail::Quoted(name_), refused ? FolderRefusal(folder, error) : detail::ErrorText(error)),
              error);
    }

    // The file that takes the text where the target's folder cannot: a
    // private one in the user's temporary folder, which vanishes with the
    // process. $TMPDIR is passed over where it does not exist, takes no
    // files, or keeps every name (a copy aside named there could not be
    // removed); /tmp is then used, as common tools do. `why` the target's
    // folder cannot, for the message where no temporary folder can either.
    void MakeSpareFile(const QString& why) {
        QList<QByteArray> folders;
        const QByteArray own = qgetenv("TMPDIR");
        if (!own.isEmpty()) folders << own;
        if (own != "/tmp") folders << QByteArrayLiteral("/tmp");
        QStringList refusals;
        int error = 0;
        for (const QByteArray& folder : folders) {
            QString reason;
            if (TrySpareFolder(folder, error, reason)) {
                aside_ = true;
                return;
            }
            refusals << QStringLiteral("in the folder %1 (%2)").arg(detail::QuotedFolder(folder), reason);
        }
        Throw(QStringLiteral("The file %1 could not be saved: %2, and no temporary file can be made %3. It was left "
                             "as it was.")
                  .arg(detail::Quoted(name_), why, refusals.join(QStringLiteral(" or "))),
              error);
    }

    // Makes the spare file in `folder`: nameless, or private (0600) from
    // its creation and its name removed at once. False, with the error
    // number and the reason, where the folder cannot hold it.
    bool TrySpareFolder(const QByteArray& folder, int& error, QString& reason) {
        const auto failed = [&](int number, const QString& text = QString()) {
            error = number;
            reason = text.isEmpty() ? detail::ErrorText(number) : text;
            fd_.Reset();
            return false;
        };
        if (!detail::OpenFolder(folder, spareFolder_)) return failed(errno);
        const int fd = spareFolder_.fd.Get();
        if (detail::NamesStay(fd)) return failed(EPERM, QStringLiteral("its names cannot be removed"));
        fd_.Reset(detail::CreateNamelessFile(fd, 0600));
        if (fd_.Valid()) return true;
        QByteArray named;
        fd_.Reset(detail::CreateUniqueFile(fd, kNewFilePrefix, 0600, named));
        if (!fd_.Valid()) return failed(errno);
        return ::unlinkat(fd, named.constData(), 0) == 0 || failed(errno);
    }

    // Puts the new file in the target's place. A file made anew takes a
    // name that is free, and never one that another process took
    // meanwhile. Over an earlier file, a nameless new file first gets a
    // name of its own beside it, then the rename replaces the name (never
    // a link's target) in one step. False where the name is busy (a mount
    // point the kernel will not rename over): the new file then stays
    // open, its text to be written into the earlier file.
    bool PutInPlace(bool replace) {
        int error = 0;
        if (temp_.isEmpty() && !replace) {
            error = detail::LinkNamelessFile(fd_.Get(), Folder(), target_.name);
            if (error != 0) Fail(error == EEXIST ? detail::kChanged : error);
            Close();
            detail::SyncFolder(Folder());
            return true;
        }
        if (temp_.isEmpty()) {
            error = detail::NameNamelessFile(fd_.Get(), Folder(), kNewFilePrefix, temp_);
            if (error != 0) Fail(error);
        }
        // The text stays at hand past the close, for a rename that is refused.
        detail::Fd held(replace ? ::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0) : -1);
        Close();
        if (replace) {
            if (Retried([&] { return ::renameat(Folder(), temp_.constData(), Folder(), target_.name.constData()); }) !=
                0) {
                error = errno;
            }
            if (error == EBUSY && held.Valid()) {
                fd_ = std::move(held);
                return false;
            }
        } else {
            error = detail::RenameNoReplace(Folder(), temp_, target_.name);
            if (error == EEXIST) error = detail::kChanged;
        }
        if (error != 0) Fail(error);
        temp_.clear();
        detail::SyncFolder(Folder());
        return true;
    }

    // Closes the new file, whose data is on the disk already. On Linux a
    // close interrupted by a signal has still closed the file: no failure.
    void Close() {
        const int fd = fd_.Release();
        if (::close(fd) != 0 && errno != EINTR) Fail(errno);
    }

    [[noreturn]] void Fail(int error, const QString& reason = QString()) {
        Discard();
        const bool kept = existed_ && detail::StillThere(target_.folder, target_.name, target_.info);
        Throw(QStringLiteral("The file %1 could not be written: %2. %3")
                  .arg(detail::Quoted(name_), reason.isEmpty() ? detail::ReasonText(error) : reason,
                       kept ? QStringLiteral("The earlier file was left as it was.")
                            : QStringLiteral("Nothing was saved.")),
              detail::ErrorNumberOf(error));
    }

    QString name_;                // the name the user chose, for messages
    detail::SaveTarget target_;   // where the save goes, and the earlier file
    detail::Folder spareFolder_;  // where the text waits when the target's folder cannot hold it
    bool existed_ = false;
    bool aside_ = false;  // the text waits in spareFolder_
    detail::Fd fd_;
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
