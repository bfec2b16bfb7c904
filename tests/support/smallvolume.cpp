/*
 * Mounts a tmpfs of `bytes` on a QTemporaryDir folder when run as root, and otherwise records why
 * it could not. Fill() then writes until the volume has no room, so a test's writes fail with a
 * real ENOSPC. The destructor detaches the mount before QTemporaryDir removes its folder, since
 * members are destroyed after the destructor body.
 */
#include "smallvolume.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fwtest {

SmallVolume::SmallVolume(qint64 bytes) {
    // The temporary folder could not be made.
    if (!folder_.isValid()) {
        reason_ = QStringLiteral("no folder to mount on: %1").arg(folder_.errorString());
        return;
    }
    if (::geteuid() != 0) {
        reason_ = QStringLiteral("mounting a small file system needs root");
        return;
    }
    const QByteArray path = QFile::encodeName(folder_.path());
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    // Also noexec, besides nosuid and nodev.
    if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.constData()) != 0) {
        reason_ = QStringLiteral("mounting a tmpfs failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

SmallVolume::~SmallVolume() {
    // Detached even while something still holds a file open on it; the folder
    // is then empty again and goes with folder_.
    if (mounted_) ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
}

bool SmallVolume::Fill() {
    if (!mounted_) return false;
    const QByteArray path = QFile::encodeName(FilePath(QStringLiteral(".filler")));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason_ = QStringLiteral("the filler file cannot be made: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const std::vector<char> chunk(4096, 'x');
    int error = 0;
    // Large pieces first, then single bytes for what is left of the last page.
    for (const std::size_t size : {chunk.size(), std::size_t{1}}) {
        while (true) {
            const ssize_t n = ::write(fd, chunk.data(), size);
            if (n > 0) continue;
            // A write that returns 0 counts as ENOSPC.
            error = n < 0 ? errno : ENOSPC;
            if (error == EINTR) continue;
            break;
        }
        // Any error other than ENOSPC ends both passes.
        if (error != ENOSPC) break;
    }
    ::close(fd);
    // Success only when the last pass ended in ENOSPC.
    if (error != ENOSPC) {
        reason_ = QStringLiteral("filling the volume ended with: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    return true;
}

}  // namespace fwtest
