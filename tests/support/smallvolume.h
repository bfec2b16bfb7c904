#pragma once

// A real, small file system for fault tests: a tmpfs of a few pages mounted
// on a folder of the test's own, so tests that run side by side never share
// one. It is unmounted when the object goes, also when the test fails.
// Mounting needs root; elsewhere Mounted() is false and Reason() says why.

#include <QString>
#include <QTemporaryDir>

namespace fwtest {

class SmallVolume {
public:
    explicit SmallVolume(qint64 bytes);
    ~SmallVolume();
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool Mounted() const { return mounted_; }
    const QString& Reason() const { return reason_; }
    QString FilePath(const QString& name) const { return folder_.filePath(name); }

    // Writes a filler file until the volume has no room left. False, with
    // Reason() set, when it could not.
    bool Fill();

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    QString reason_;
};

}  // namespace fwtest
