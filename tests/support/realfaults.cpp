/*
 * Sets up real system faults for tests: a small disk mounted on a fresh temporary folder, a forked
 * child whose text comes back through a pipe, and the rights and file-size limits meant to be
 * applied as that child's `prepare`. SmallDisk makes its folder before anything else and mounts
 * only as root, so Root() holds a real folder even when Mounted() is false. Its destructor undoes
 * only what the constructor got: the mount, then the folder, then any image. BoundFile binds one
 * path over another for its own lifetime and checks with the kernel whether the bind is still
 * there.
 */
#include "realfaults.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace realfaults {

bool IsRoot() { return ::geteuid() == 0; }

namespace {

// Runs a system command; whether it succeeded.
bool Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Waits at most 30 seconds; a timeout, a crash and a nonzero exit code all count as failure.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

SmallDisk::SmallDisk(qint64 bytes, qint64 inodes, FileSystem kind) {
    // mkdtemp replaces the XXXXXX in place, so `pattern` then names the created folder and serves
    // both as root_ and as the mount point.
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/lumivar-disk-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    root_ = QFile::decodeName(pattern);
    // Without root the folder stays but mounted_ stays false, and the destructor only removes the
    // folder.
    if (!IsRoot()) return;
    switch (kind) {
    case FileSystem::Tmpfs: {
        QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        // With `inodes` at 0, no nr_inodes is passed and tmpfs keeps its own default.
        if (inodes > 0) options += ",nr_inodes=" + QByteArray::number(inodes);
        mounted_ = ::mount("tmpfs", pattern.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
        break;
    }
    case FileSystem::Ramfs:
        mounted_ = ::mount("ramfs", pattern.constData(), "ramfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0;
        break;
    case FileSystem::Ext4: {
        // No journal and no blocks reserved for root, so that the room
        // left is the room a save finds; lost+found goes, so that the root
        // holds only what the test puts there.
        image_ = root_ + QStringLiteral(".img");
        QFile image(image_);
        // image_ is already set here, so if opening or sizing fails the destructor still removes
        // whatever file was made.
        if (!image.open(QIODevice::WriteOnly) || !image.resize(bytes)) return;
        image.close();
        // mounted_ is true only when both mkfs and the loop mount succeed.
        mounted_ = Run(QStringLiteral("mkfs.ext4"),
                       {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"), QStringLiteral("0"),
                        QStringLiteral("-O"), QStringLiteral("^has_journal"), image_}) &&
                   Run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("ext4"), QStringLiteral("-o"),
                                                 QStringLiteral("loop,nosuid,nodev"), image_, root_});
        if (mounted_) QDir(Path(QStringLiteral("lost+found"))).removeRecursively();
        break;
    }
    }
}

SmallDisk::~SmallDisk() {
    // An empty root_ means mkdtemp failed and there is nothing to undo.
    if (root_.isEmpty()) return;
    const QByteArray root = QFile::encodeName(root_);
    // Detached, so that a file a failed test left open cannot keep it; a
    // loop device lets go of its image once the last user has gone.
    if (mounted_) ::umount2(root.constData(), MNT_DETACH);
    ::rmdir(root.constData());
    // The image goes only after the unmount above.
    if (!image_.isEmpty()) QFile::remove(image_);
}

QString SmallDisk::Path(const QString& name) const { return QDir(root_).filePath(name); }

qint64 SmallDisk::FreeBytes() const {
    struct statvfs info {};
    // -1 when the folder cannot be queried.
    if (::statvfs(QFile::encodeName(root_).constData(), &info) != 0) return -1;
    // Blocks free to unprivileged users times the fragment size, e.g. 100 blocks of 4096 bytes
    // give 409600.
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

// Append mode makes repeated calls grow the same filler; when free space is already at or below
// `bytes`, nothing is written.
void SmallDisk::LeaveFree(qint64 bytes) {
    QFile filler(Path(QStringLiteral("filler")));
    if (!filler.open(QIODevice::Append)) return;
    const qint64 fill = FreeBytes() - bytes;
    if (fill > 0) filler.write(QByteArray(fill, 'f'));
    // Where blocks are allocated only when written out (ext4), free space
    // shows only after a sync.
    filler.flush();
    ::fsync(filler.handle());
    filler.close();
}

// Returns a default ChildResult (exit code -1, no text) when the pipe or the fork fails.
ChildResult RunInChild(const std::function<bool()>& prepare, const std::function<QString()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t pid = ::fork();
    if (pid < 0) return {};
    if (pid == 0) {
        ::close(channel[0]);
        // _exit rather than exit, so the child runs none of the exit handlers or static
        // destructors it shares with the parent.
        if (!prepare()) ::_exit(77);
        const QByteArray text = body().toUtf8();
        qsizetype done = 0;
        // A pipe write may take only part of the text, so it loops until all of it is written or a
        // write fails.
        while (done < text.size()) {
            const ssize_t n = ::write(channel[1], text.constData() + done, static_cast<size_t>(text.size() - done));
            if (n <= 0) break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    // The parent closes its own write end first; otherwise read would never see end-of-file once
    // the child exits.
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, n);
    }
    ::close(channel[0]);
    int status = 0;
    // Retried on EINTR, so the child is always reaped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A child ended by a signal reports 128 plus the signal number, e.g. SIGKILL (9) gives 137.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), QString::fromUtf8(text)};
}

// Not root: true, with nothing changed.
bool DropRights() { return !IsRoot() || BecomeUser(kNobody, kNobody); }

bool BecomeUser(unsigned uid, unsigned gid) {
    const gid_t group = gid;
    // Groups and gid must change while still root, since after setuid the process may no longer
    // change them; getuid confirms that the switch took.
    return ::setgroups(1, &group) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 && ::getuid() == uid;
}

bool LimitFileSize(qint64 bytes) {
    // Soft and hard limits are both set, so the child cannot raise the limit again.
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

BoundFile::BoundFile(const QString& source, const QString& target) : target_(target) {
    // Fails without root; mounted_ then stays false and the destructor does nothing.
    mounted_ = ::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), nullptr, MS_BIND,
                       nullptr) == 0;
}

BoundFile::~BoundFile() {
    if (mounted_) ::umount2(QFile::encodeName(target_).constData(), MNT_DETACH);
}

bool BoundFile::StillMounted() const {
    struct statx info {};
    // STATX_ATTR_MOUNT_ROOT is set when the path is the root of a mount, which a bound file is.
    return ::statx(AT_FDCWD, QFile::encodeName(target_).constData(), AT_SYMLINK_NOFOLLOW, 0, &info) == 0 &&
           (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

}  // namespace realfaults
