#include "writeinto_p.h"

#include "exceptions.h"
#include "fileinfo_p.h"
#include "testseam.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace fw {

namespace {

using detail::Retried;
using testseam::SaveStep;

using detail::Step;

testseam::WriteIntoFault g_fault = testseam::WriteIntoFault::None;

// The longest name a folder entry may have on the file systems in use.
constexpr qsizetype kMaxName = 255;
// The hidden name a copy has while it is made, where the file system makes
// no files without a name.
constexpr const char* kUnfinishedPrefix = ".lumivar-";

// One save into an existing file, step by step; the destructor lets go of
// the descriptors, and of the copy where it is no longer needed.
class IntoFile {
public:
    IntoFile(const detail::Folder& folder, const QByteArray& fileName, const struct stat& checked, const QString& name,
             const detail::Folder& copyFolder)
        : folder_(folder),
          fileName_(fileName),
          checked_(checked),
          name_(name),
          copyFolder_(copyFolder),
          fault_(std::exchange(g_fault, {})) {}

    ~IntoFile() {
        if (!keepCopy_ && !copyName_.isEmpty()) ::unlinkat(copyFolder_.fd.Get(), copyName_.constData(), 0);
    }

    IntoFile(const IntoFile&) = delete;
    IntoFile& operator=(const IntoFile&) = delete;

    void Write(int source, off_t size) {
        Open();
        KeepCopy();
        Reserve(size);
        int error = 0;
        const auto wrote = [] { Step(SaveStep::WroteBlock); };
        if (fault_ != testseam::WriteIntoFault::None) {
            // Half the text arrives, then the device fails.
            error = detail::CopyBytes(source, fd_.Get(), size / 2, wrote);
            if (error == 0) error = EIO;
        }
        if (error == 0) error = detail::CopyBytes(source, fd_.Get(), size, wrote);
        if (error == 0 && Retried([&] { return ::ftruncate(fd_.Get(), size); }) != 0) error = errno;
        if (error == 0 && Retried([&] { return ::fsync(fd_.Get()); }) != 0 && errno != EINVAL) error = errno;
        // The text goes to fixed places: a file that another program cut
        // short meanwhile has a gap of zeros, or lacks its end. Read back,
        // so that a save reports success only over the whole new text.
        if (error == 0) error = detail::SameBytes(fd_.Get(), source, size);
        // Removed or renamed by another program meanwhile: the text did not
        // arrive at the name, and the file (under any other name) gets its
        // earlier text back.
        if (error == 0 && !detail::StillThere(folder_, fileName_, checked_)) error = detail::kChanged;
        if (error != 0) PutBackAndFail(error);
    }

private:
    // Opens the file by its own name, never through a link, and only where
    // it is still the file that was checked.
    void Open() {
        Step(SaveStep::WriteIntoChosen);
        // Read and written: its earlier text is copied aside first.
        fd_.Reset(Retried([&] {
            return ::openat(folder_.fd.Get(), fileName_.constData(),
                            O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        }));
        if (!fd_.Valid()) {
            const int error = errno;
            // A link, or nothing, where the file was.
            if (error == ELOOP || error == ENOENT) Fail(detail::kChanged);
            Fail(error, error == EACCES ? QStringLiteral("it cannot be read, so its earlier text cannot be kept "
                                                         "aside while it is written (%1)")
                                              .arg(detail::ErrorText(error))
                                        : QString());
        }
        struct stat info {};
        if (::fstat(fd_.Get(), &info) != 0) Fail(errno);
        if (!detail::SameFile(info, checked_)) Fail(detail::kChanged);
        earlierSize_ = info.st_size;
    }

    // The earlier text, in a file of the saver's own that only the saver
    // may read, synced before it is named and before the file is touched.
    void KeepCopy() {
        Step(SaveStep::CopyingAside);
        QByteArray prefix = fileName_;
        const QByteArray suffix = ".lumivar-copy-";
        // Room for the suffix and six characters, cut before a character.
        const qsizetype room = kMaxName - suffix.size() - 6;
        if (prefix.size() > room) {
            qsizetype cut = room;
            while (cut > 0 && (static_cast<unsigned char>(prefix[cut]) & 0xC0) == 0x80) --cut;
            prefix.truncate(cut);
        }
        // Where no file without a name can be made, the copy has a hidden
        // name until it is whole.
        QByteArray unfinished;
        copy_.Reset(detail::CreateNamelessFile(copyFolder_.fd.Get(), 0600));
        if (!copy_.Valid())
            copy_.Reset(detail::CreateUniqueFile(copyFolder_.fd.Get(), kUnfinishedPrefix, 0600, unfinished));
        int error = copy_.Valid() ? 0 : errno;
        // Private whatever the umask or the folder's default ACL.
        if (error == 0 && Retried([&] { return ::fchmod(copy_.Get(), 0600); }) != 0) error = errno;
        if (error == 0)
            error = detail::CopyBytes(fd_.Get(), copy_.Get(), earlierSize_, [] { Step(SaveStep::CopiedBlock); });
        if (error == 0 && Retried([&] { return ::fsync(copy_.Get()); }) != 0 && errno != EINVAL) error = errno;
        if (error == 0) {
            error = unfinished.isEmpty()
                        ? detail::NameNamelessFile(copy_.Get(), copyFolder_.fd.Get(), prefix + suffix, copyName_)
                        : detail::RenameUnique(copyFolder_.fd.Get(), unfinished, prefix + suffix, copyName_);
        }
        if (error != 0) {
            if (!unfinished.isEmpty()) ::unlinkat(copyFolder_.fd.Get(), unfinished.constData(), 0);
            Fail(error, error == detail::kChanged
                            ? QString()
                            : QStringLiteral("no copy of its earlier text could be kept in the folder %1 (%2)")
                                  .arg(detail::QuotedFolder(copyFolder_.path), detail::ReasonText(error)));
        }
        detail::SyncFolder(copyFolder_.fd.Get());
        Step(SaveStep::CopyKept);
    }

    // Takes the space the new text needs before a byte of the file
    // changes. Growing the file lets the kernel check the file-size limit
    // too; a file system that reserves nothing just goes on.
    void Reserve(off_t size) {
#ifdef FALLOC_FL_KEEP_SIZE
        if (size == 0) return;
        const int mode = size > earlierSize_ ? 0 : FALLOC_FL_KEEP_SIZE;
        if (Retried([&] { return ::fallocate(fd_.Get(), mode, 0, size); }) == 0) return;
        const int error = errno;
        if (error == EOPNOTSUPP || error == ENOSYS) return;
        // A reservation that failed half-way may have grown the file.
        (void)Retried([&] { return ::ftruncate(fd_.Get(), earlierSize_); });
        Fail(error);
#else
        (void)size;
#endif
    }

    // Writes the earlier text back over whatever part of the new one
    // arrived, and reports the failure that made it necessary.
    [[noreturn]] void PutBackAndFail(int error) {
        int putBack = fault_ == testseam::WriteIntoFault::WriteAndPutBack ? EIO : 0;
        if (putBack == 0) putBack = detail::CopyBytes(copy_.Get(), fd_.Get(), earlierSize_);
        if (putBack == 0 && Retried([&] { return ::ftruncate(fd_.Get(), earlierSize_); }) != 0) putBack = errno;
        if (putBack == 0 && Retried([&] { return ::fsync(fd_.Get()); }) != 0 && errno != EINVAL) putBack = errno;
        if (putBack == 0) Fail(error);
        keepCopy_ = true;
        throw IOException(
            QStringLiteral("The file %1 could not be written: %2, and its earlier text could not be "
                           "put back (%3). The earlier text is kept in the file %4 in the folder %5.")
                .arg(detail::Quoted(name_), detail::ReasonText(error), detail::ReasonText(putBack),
                     detail::Quoted(QFile::decodeName(copyName_)), detail::QuotedFolder(copyFolder_.path)),
            detail::ErrorNumberOf(error));
    }

    [[noreturn]] void Fail(int error, const QString& reason = QString()) const {
        throw IOException(QStringLiteral("The file %1 could not be written: %2. %3")
                              .arg(detail::Quoted(name_), reason.isEmpty() ? detail::ReasonText(error) : reason,
                                   detail::StillThere(folder_, fileName_, checked_)
                                       ? QStringLiteral("The earlier file was left as it was.")
                                       : QStringLiteral("Nothing was saved.")),
                          detail::ErrorNumberOf(error));
    }

    const detail::Folder& folder_;
    QByteArray fileName_;
    struct stat checked_;
    QString name_;
    const detail::Folder& copyFolder_;
    testseam::WriteIntoFault fault_;
    detail::Fd fd_;
    off_t earlierSize_ = 0;
    detail::Fd copy_;
    QByteArray copyName_;  // the copy's name in its folder, once it is whole
    bool keepCopy_ = false;
};

}  // namespace

void detail::WriteIntoFile(const Folder& folder, const QByteArray& fileName, const struct stat& checked,
                           const QString& name, int source, off_t size, const Folder& copyFolder) {
    IntoFile(folder, fileName, checked, name, copyFolder).Write(source, size);
}

void testseam::InjectWriteIntoFault(WriteIntoFault fault) { g_fault = fault; }

}  // namespace fw
