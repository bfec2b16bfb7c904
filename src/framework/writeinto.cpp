#include "writeinto_p.h"

#include "exceptions.h"
#include "fileinfo_p.h"
#include "posixfile_p.h"
#include "testseam.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace fw {

namespace {

using detail::Retried;

testseam::WriteIntoFault g_fault = testseam::WriteIntoFault::None;

// The longest name a folder entry may have on the file systems in use.
constexpr qsizetype kMaxName = 255;

// One save into an existing file, step by step; the destructor lets go of
// the descriptors, and of the copy where it is no longer needed.
class IntoFile {
public:
    IntoFile(const QByteArray& target, const QString& name, const QByteArray& copyFolder)
        : target_(target), name_(name), copyFolder_(copyFolder), fault_(std::exchange(g_fault, {})) {}

    ~IntoFile() {
        if (copy_ >= 0) ::close(copy_);
        if (fd_ >= 0) ::close(fd_);
        if (!keepCopy_ && !copyPath_.isEmpty()) ::unlink(copyPath_.constData());
    }

    IntoFile(const IntoFile&) = delete;
    IntoFile& operator=(const IntoFile&) = delete;

    void Write(int source, off_t size) {
        Open();
        KeepCopy();
        Reserve(size);
        int error = 0;
        if (fault_ != testseam::WriteIntoFault::None) {
            // Half the text arrives, then the device fails.
            error = detail::CopyBytes(source, fd_, size / 2);
            if (error == 0) error = EIO;
        }
        if (error == 0) error = detail::CopyBytes(source, fd_, size);
        if (error == 0 && Retried([&] { return ::ftruncate(fd_, size); }) != 0) error = errno;
        if (error == 0 && Retried([&] { return ::fsync(fd_); }) != 0 && errno != EINVAL) error = errno;
        if (error != 0) PutBackAndFail(error);
    }

private:
    void Open() {
        // Read and written: its earlier text is copied aside first.
        fd_ = Retried([&] { return ::open(target_.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
        if (fd_ < 0) {
            const int error = errno;
            Fail(error, error == EACCES ? QStringLiteral("it cannot be read, so its earlier text cannot be kept "
                                                         "aside while it is written (%1)")
                                              .arg(detail::ErrorText(error))
                                        : QString());
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0) Fail(errno);
        if (!S_ISREG(info.st_mode)) {
            Fail(0, QStringLiteral("it is now %1, not a regular file").arg(detail::FileKindText(info.st_mode)));
        }
        earlierSize_ = info.st_size;
    }

    // The earlier text, in a file of the saver's own that only the saver
    // may read, synced before the file is touched.
    void KeepCopy() {
        QByteArray prefix = target_.mid(target_.lastIndexOf('/') + 1);
        const QByteArray suffix = ".lumivar-copy-";
        // Room for the suffix and six characters, cut before a character.
        const qsizetype room = kMaxName - suffix.size() - 6;
        if (prefix.size() > room) {
            qsizetype cut = room;
            while (cut > 0 && (static_cast<unsigned char>(prefix[cut]) & 0xC0) == 0x80) --cut;
            prefix.truncate(cut);
        }
        copy_ = detail::CreateUniqueFile(copyFolder_, prefix + suffix, 0600, copyPath_);
        int error = copy_ < 0 ? errno : detail::CopyBytes(fd_, copy_, earlierSize_);
        if (error == 0 && Retried([&] { return ::fsync(copy_); }) != 0 && errno != EINVAL) error = errno;
        if (error != 0) {
            Fail(error, QStringLiteral("no copy of its earlier text could be kept in the folder %1 (%2)")
                            .arg(detail::QuotedFolder(copyFolder_), detail::ErrorText(error)));
        }
        detail::SyncFolder(copyFolder_);
    }

    // Takes the space the new text needs before a byte of the file
    // changes. Growing the file lets the kernel check the file-size limit
    // too; a file system that reserves nothing just goes on.
    void Reserve(off_t size) {
#ifdef FALLOC_FL_KEEP_SIZE
        if (size == 0) return;
        const int mode = size > earlierSize_ ? 0 : FALLOC_FL_KEEP_SIZE;
        if (Retried([&] { return ::fallocate(fd_, mode, 0, size); }) == 0) return;
        const int error = errno;
        if (error == EOPNOTSUPP || error == ENOSYS) return;
        // A reservation that failed half-way may have grown the file.
        (void)Retried([&] { return ::ftruncate(fd_, earlierSize_); });
        Fail(error);
#else
        (void)size;
#endif
    }

    // Writes the earlier text back over whatever part of the new one
    // arrived, and reports the failure that made it necessary.
    [[noreturn]] void PutBackAndFail(int error) {
        int putBack = fault_ == testseam::WriteIntoFault::WriteAndPutBack ? EIO : 0;
        if (putBack == 0) putBack = detail::CopyBytes(copy_, fd_, earlierSize_);
        if (putBack == 0 && Retried([&] { return ::ftruncate(fd_, earlierSize_); }) != 0) putBack = errno;
        if (putBack == 0 && Retried([&] { return ::fsync(fd_); }) != 0 && errno != EINVAL) putBack = errno;
        if (putBack == 0) Fail(error);
        keepCopy_ = true;
        throw IOException(QStringLiteral("The file %1 could not be written: %2, and its earlier text could not be "
                                         "put back (%3). The earlier text is kept in the file %4 in the folder %5.")
                              .arg(detail::Quoted(name_), detail::ErrorText(error), detail::ErrorText(putBack),
                                   detail::Quoted(QFile::decodeName(copyPath_.mid(copyPath_.lastIndexOf('/') + 1))),
                                   detail::QuotedFolder(copyFolder_)),
                          error);
    }

    [[noreturn]] void Fail(int error, const QString& reason = QString()) const {
        throw IOException(QStringLiteral("The file %1 could not be written: %2. The earlier file was left as it was.")
                              .arg(detail::Quoted(name_), reason.isEmpty() ? detail::ErrorText(error) : reason),
                          error);
    }

    QByteArray target_;
    QString name_;
    QByteArray copyFolder_;
    testseam::WriteIntoFault fault_;
    int fd_ = -1;
    off_t earlierSize_ = 0;
    int copy_ = -1;
    QByteArray copyPath_;
    bool keepCopy_ = false;
};

}  // namespace

void detail::WriteIntoFile(const QByteArray& target, const QString& name, int source, off_t size,
                           const QByteArray& copyFolder) {
    IntoFile(target, name, copyFolder).Write(source, size);
}

void testseam::InjectWriteIntoFault(WriteIntoFault fault) { g_fault = fault; }

}  // namespace fw
