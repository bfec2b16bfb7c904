#pragma once

// Real failures of the system for tests: a small disk that fills up, a child
// process with a file-size limit or without root's rights. Each is the thing
// itself, not a simulation, so the code under test meets the errors exactly
// as a user's machine produces them. Needs only Qt Core and POSIX.

#include <QString>

#include <functional>
#include <optional>

namespace realfaults {

// Whether the process runs as root (and so may mount and drop rights).
bool IsRoot();

// The kinds of small disk: memory-backed tmpfs; ramfs, which reserves no
// space (fallocate is not supported) and has no size limit; ext4 on a loop
// device, whose fallocate can grow a file part-way before it runs out of
// room.
enum class FileSystem { Tmpfs, Ramfs, Ext4 };

// A small disk mounted on a folder of its own for the life of the object,
// and unmounted when it goes, also when the test fails (an ext4 image is
// removed with it). Mounted() is false where mounting is not allowed. With
// `inodes` set, a tmpfs holds at most that many files and folders (its root
// among them). The disk's root is root's, mode 0755.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes, qint64 inodes = 0, FileSystem kind = FileSystem::Tmpfs);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const QString& Root() const { return root_; }
    QString Path(const QString& name) const;
    // Fills the disk with a file of its own so that `bytes` stay free.
    void LeaveFree(qint64 bytes);
    qint64 FreeBytes() const;

private:
    QString root_;
    QString image_;  // the ext4 image, where there is one
    bool mounted_ = false;
};

// What a child process reported: its exit code and the text it wrote back.
struct ChildResult {
    int exitCode = -1;
    QString text;
};

// Runs `body` in a forked child after `prepare` (which returns false when it
// cannot set the child up; the child then exits with 77). The text `body`
// returns travels back through a pipe. Only for processes that run no other
// threads.
ChildResult RunInChild(const std::function<bool()>& prepare, const std::function<QString()>& body);

// For `prepare`: gives up root's rights for those of the user "nobody"
// (65534), or keeps the present user's when the process is not root.
bool DropRights();
// For `prepare`: becomes the user `uid` with the group `gid` alone; false
// where the process may not.
bool BecomeUser(unsigned uid, unsigned gid);
// For `prepare`: limits the size of files the child writes. The signal a
// write past the limit raises (SIGXFSZ) is left as the process has it: a
// child of a process that does not ignore it is ended by it.
bool LimitFileSize(qint64 bytes);

// The user and group that DropRights() switches to.
constexpr unsigned kNobody = 65534;

// A file bound over the name of another (mount --bind) for the life of the
// object, and unbound when it goes, also when the test fails. Mounted() is
// false where binding is not allowed.
class BoundFile {
public:
    BoundFile(const QString& source, const QString& target);
    ~BoundFile();
    BoundFile(const BoundFile&) = delete;
    BoundFile& operator=(const BoundFile&) = delete;

    bool Mounted() const { return mounted_; }
    // Whether the name is still a mount point, as the kernel says.
    bool StillMounted() const;

private:
    QString target_;
    bool mounted_ = false;
};

}  // namespace realfaults
