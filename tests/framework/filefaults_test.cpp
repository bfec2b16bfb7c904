// Saving and reading meet the failures of a real system: a full disk, a
// folder out of inodes, a folder without write permission, a sticky folder,
// targets that are not regular files, links, long names, ACLs and extended
// attributes. Every case checks the message's reason and that nothing the
// user had was lost. (A file-size limit needs the runtime, which ignores its
// signal: see the framework's GUI tests.)

#include "exceptions.h"
#include "realfaults.h"
#include "safefile.h"
#include "savetests.h"
#include "testfiles.h"  // PrintTo for QStrings
#include "testseam.h"
#include "textstream.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using namespace savetests;

// Opens the file as the analysis does and reads one line; the failure's
// message, or "" when the line was read.
QString ReadFirstLine(const QString& path, std::int64_t lines = 1) {
    try {
        auto stream = fw::TextInputStream::Open(fw::FolderItem(path), lines);
        stream->ReadLine();
        return QString();
    } catch (const fw::IOException& e) {
        return e.Message();
    }
}

// ------------------------------------------------------------ full disk

struct FullDiskCase {
    const char* what;
    qsizetype earlier;        // size of the earlier file; 0: none
    qsizetype report;         // size of the text saved
    qint64 free;              // bytes free on the disk
    bool secondName = false;  // the earlier file has a second name: it is written into
    bool nameless = true;     // the file system makes files without a name
};

const FullDiskCase kFullDiskCases[] = {
    {"a small report over a smaller file, 4 KB free", 3000, 7000, 4096},
    {"a small report, no space free", 3000, 7000, 0},
    {"a report larger than any write buffer, 4 KB free", 3000, 40000, 4096},
    {"a new file, 4 KB free", 0, 7000, 4096},
    {"a file with two names, room for the text but not for its copy aside, without nameless files", 40000, 1000, 8192,
     true, false},
};

TEST(SaveOnAFullDisk, ReportsTheReasonAndKeepsTheEarlierFile) {
    if (!realfaults::IsRoot()) GTEST_SKIP() << "mounting a small disk needs root; the file-size limit test covers this";
    for (const FullDiskCase& c : kFullDiskCases) {
        SCOPED_TRACE(c.what);
        realfaults::SmallDisk disk(64 * 1024);
        ASSERT_TRUE(disk.Mounted()) << "a tmpfs could not be mounted";
        const QString path = disk.Path(QStringLiteral("results.txt"));
        const QByteArray earlier(c.earlier, 'e');
        if (c.earlier > 0) WriteBytes(path, earlier);
        QStringList entries = {"filler", "results.txt"};
        if (c.secondName) {
            ASSERT_TRUE(SecondLink(path, disk.Path(QStringLiteral("second"))));
            entries << QStringLiteral("second");
        }
        std::optional<NoNamelessFiles> noNameless;
        if (!c.nameless) noNameless.emplace();
        disk.LeaveFree(c.free);
        ASSERT_LE(disk.FreeBytes(), c.free);

        const QString message = Save(path, Report(c.report));
        EXPECT_TRUE(message.contains(QStringLiteral("\"results.txt\""))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("No space left on device"))) << message.toStdString();
        if (c.earlier > 0) {
            EXPECT_TRUE(ReadBytes(path) == earlier) << "the earlier file changed";
            EXPECT_EQ(Entries(disk.Root()), entries) << "a new file or a part copy was left";
        } else {
            EXPECT_EQ(Entries(disk.Root()), QStringList{"filler"});
        }
    }
}

// ------------------------------------------------ targets that are no file

TEST(SaveTarget, ThatIsNoRegularFileIsRefusedAndLeftAsItWas) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::function<bool(const QByteArray&)> make;
        mode_t kind;
        const char* said;
    };
    const Case cases[] = {
        {"fifo", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0666) == 0; }, S_IFIFO, "FIFO"},
        {"folder", [](const QByteArray& p) { return ::mkdir(p.constData(), 0777) == 0; }, S_IFDIR, "folder"},
        {"device",
         // The numbers of the system's "full" device, in a node of our own.
         [](const QByteArray& p) { return ::mknod(p.constData(), S_IFCHR | 0666, makedev(1, 7)) == 0; }, S_IFCHR,
         "character device"},
        {"socket",
         [](const QByteArray& p) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (static_cast<std::size_t>(p.size()) >= sizeof address.sun_path) return false;
             std::copy(p.begin(), p.end(), address.sun_path);
             const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(s);
             return bound;
         },
         S_IFSOCK, "socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        if (!c.make(QFile::encodeName(path))) {
            EXPECT_FALSE(realfaults::IsRoot()) << "root can make every kind of node";
            continue;
        }
        const QString message = Save(path, QStringLiteral("report"));
        EXPECT_TRUE(message.contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.name)))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.said))) << message.toStdString();
        EXPECT_EQ(ModeOf(path) & S_IFMT, c.kind) << "the node was replaced";
    }
    EXPECT_EQ(Entries(dir.path()).size(), 4) << "no temporary file left";
}

// ------------------------------------------------------ what a file keeps

TEST(SaveTarget, ReplacingKeepsPermissionsOwnerAndLinks) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.txt"));
    for (const mode_t mode : {mode_t{0444}, mode_t{0600}, mode_t{0640}, mode_t{04755}, mode_t{01644}}) {
        SCOPED_TRACE(mode);
        WriteBytes(path, "earlier");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        const QString message = Save(path, QStringLiteral("new"));
        if (!realfaults::IsRoot() && (mode & 0200) == 0) {
            // Without root's rights a read-only file is not saved over.
            EXPECT_TRUE(message.contains(QStringLiteral("Permission denied"))) << message.toStdString();
            continue;
        }
        EXPECT_EQ(message, QString());
        EXPECT_EQ(ReadBytes(path), QByteArray("new\r\n"));
        EXPECT_EQ(ModeOf(path) & 07777, mode);
    }

    // A link stays a link, and the file it points to gets the text.
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    WriteBytes(target, "earlier");
    ASSERT_TRUE(QFile::link(QStringLiteral("target.txt"), link));
    EXPECT_EQ(Save(link, QStringLiteral("through the link")), QString());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(target), QByteArray("through the link\r\n"));

    if (!realfaults::IsRoot()) return;
    // Root saving another user's file leaves it that user's.
    const QByteArray file = QFile::encodeName(path);
    ASSERT_EQ(::chown(file.constData(), realfaults::kNobody, realfaults::kNobody), 0);
    ASSERT_EQ(::chmod(file.constData(), 0640), 0);
    EXPECT_EQ(Save(path, QStringLiteral("by root")), QString());
    struct stat info {};
    ASSERT_EQ(::stat(file.constData(), &info), 0);
    EXPECT_EQ(info.st_uid, realfaults::kNobody);
    EXPECT_EQ(info.st_gid, realfaults::kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(SaveTarget, AFileTheUserMayNotWriteIsLeftAsItWas) {
    // Run as a user without root's rights, who may not write a read-only
    // file of their own. (A writable file in a folder without write
    // permission is saved: see the table of other users' files.)
    QTemporaryDir dir;
    const QString readOnly = dir.filePath(QStringLiteral("readonly.txt"));
    WriteBytes(readOnly, "earlier");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    if (realfaults::IsRoot()) {
        ASSERT_EQ(::chown(QFile::encodeName(readOnly).constData(), realfaults::kNobody, realfaults::kNobody), 0);
    }
    const realfaults::ChildResult child =
        realfaults::RunInChild(realfaults::DropRights, [&] { return Save(readOnly, QStringLiteral("new")); });
    if (child.exitCode == 77) GTEST_SKIP() << "the rights of another user cannot be taken here";
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_TRUE(child.text.contains(QStringLiteral("\"readonly.txt\""))) << child.text.toStdString();
    EXPECT_TRUE(child.text.contains(QStringLiteral("Permission denied"))) << child.text.toStdString();
    EXPECT_EQ(ReadBytes(readOnly), QByteArray("earlier"));
    EXPECT_EQ(Entries(dir.path()), QStringList{"readonly.txt"});
}

TEST(SaveTarget, AWriteOnlyFileIsSavedByItsOwner) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("own"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString path = QDir(folder).filePath(QStringLiteral("results.txt"));
    WriteBytes(path, "earlier");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0200), 0);
    if (realfaults::IsRoot()) {
        ASSERT_TRUE(Chown(folder, realfaults::kNobody, realfaults::kNobody));
        ASSERT_TRUE(Chown(path, realfaults::kNobody, realfaults::kNobody));
    }
    const realfaults::ChildResult child =
        realfaults::RunInChild(realfaults::DropRights, [&] { return Save(path, QStringLiteral("new")); });
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.text, QString());
    EXPECT_EQ(ModeOf(path) & 07777, 0200u);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(ReadBytes(path), QByteArray("new\r\n"));
    EXPECT_EQ(Entries(folder), QStringList{"results.txt"});
}

TEST(SaveTarget, SetIdBitsStayWhenTheOwnerSavesTheFile) {
    // Without root's rights the kernel clears the set-user-ID and
    // set-group-ID bits of a file written into; the owner's own file with a
    // single name is replaced by a new file that is given them again.
    for (const mode_t mode : {mode_t{04755}, mode_t{02755}, mode_t{06750}}) {
        SCOPED_TRACE(mode);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("own"));
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString path = QDir(folder).filePath(QStringLiteral("tool"));
        WriteBytes(path, "earlier");
        if (realfaults::IsRoot()) {
            ASSERT_TRUE(Chown(folder, realfaults::kNobody, realfaults::kNobody));
            ASSERT_TRUE(Chown(path, realfaults::kNobody, realfaults::kNobody));
        }
        // After the owner: a change of owner clears both bits.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        const realfaults::ChildResult child =
            realfaults::RunInChild(realfaults::DropRights, [&] { return Save(path, QStringLiteral("new")); });
        ASSERT_EQ(child.exitCode, 0);
        EXPECT_EQ(child.text, QString());
        EXPECT_EQ(ReadBytes(path), QByteArray("new\r\n"));
        EXPECT_EQ(ModeOf(path) & 07777, mode) << "a set-ID bit was lost";
        EXPECT_EQ(Entries(folder), QStringList{"tool"});
    }
}

int InodeFlags(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    int flags = -1;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
    if (fd >= 0) ::close(fd);
    return flags;
}

TEST(SaveTarget, KeepsTheFilesInodeFlags) {
    // tmpfs keeps "no dump" and "no access time" (chattr +d +A).
    realfaults::SmallDisk disk(64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a small disk needs root";
    const QString path = disk.Path(QStringLiteral("results.txt"));
    WriteBytes(path, "earlier");
    const int wanted = FS_NODUMP_FL | FS_NOATIME_FL;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = wanted;
    const bool set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    if (!set || InodeFlags(path) != wanted) GTEST_SKIP() << "this kernel's tmpfs holds no inode flags";
    EXPECT_EQ(Save(path, QStringLiteral("new")), QString());
    EXPECT_EQ(ReadBytes(path), QByteArray("new\r\n"));
    EXPECT_EQ(InodeFlags(path), wanted);
    EXPECT_EQ(Entries(disk.Root()), QStringList{"results.txt"});
}

TEST(SafeFileWriter, WritesWholeFilesAndDiscardsUnfinishedOnes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    fw::WriteWholeFile(path, "%PDF whole");
    EXPECT_EQ(ReadBytes(path), QByteArray("%PDF whole"));
    {
        fw::SafeFileWriter writer(path);
        writer.Write("half");
    }
    EXPECT_EQ(ReadBytes(path), QByteArray("%PDF whole"));
    EXPECT_EQ(Entries(dir.path()), QStringList{"out.pdf"});
}

// ---------------------------------------------------- folders out of room

TEST(SaveOnAFullDisk, AFolderOutOfInodesKeepsTheEarlierFileAndSaysSo) {
    if (!realfaults::IsRoot()) GTEST_SKIP() << "mounting a small disk needs root";
    realfaults::SmallDisk disk(256 * 1024, 4);
    ASSERT_TRUE(disk.Mounted()) << "a tmpfs could not be mounted";
    const QString path = disk.Path(QStringLiteral("results.txt"));
    WriteBytes(path, "earlier");
    // Every inode taken: no temporary file can be made beside the target.
    for (int i = 0; i < 10; ++i) {
        QFile(disk.Path(QStringLiteral("f%1").arg(i))).open(QIODevice::WriteOnly);
    }
    const QStringList before = Entries(disk.Root());

    const QString message = Save(path, QStringLiteral("new"));
    EXPECT_TRUE(message.contains(QStringLiteral("\"results.txt\""))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("No space left on device"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("It was left as it was"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("could not be created"))) << message.toStdString();
    EXPECT_EQ(ReadBytes(path), QByteArray("earlier"));
    EXPECT_EQ(Entries(disk.Root()), before);
}

// ------------------------------------------------------------------ links

// Every regular file under `root` (links not followed) with its bytes.
QMap<QString, QByteArray> RegularFiles(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), ReadBytes(path));
    }
    return files;
}

struct LinkCase {
    const char* what;
    std::vector<const char*> files;                          // regular files, made first
    std::vector<std::pair<const char*, const char*>> links;  // link -> its text ("@" stands for the root)
    const char* save;                                        // the path saved to
    const char* written;                                     // the file that must get the text
};

const LinkCase kLinkCases[] = {
    {"a link in a linked folder whose target climbs out with ..",
     {"deep/real/b/f.txt", "b/f.txt"},
     {{"alias", "deep/real/sub"}, {"deep/real/sub/link.txt", "../b/f.txt"}},
     "alias/link.txt",
     "deep/real/b/f.txt"},
    {"an absolute target", {"x/target.txt", "target.txt"}, {{"abs.txt", "@/x/target.txt"}}, "abs.txt", "x/target.txt"},
    {"a relative target beside the link", {"t.txt", "x/t.txt"}, {{"x/rel.txt", "t.txt"}}, "x/rel.txt", "x/t.txt"},
    {"a file in a linked folder", {"x/t.txt", "t.txt"}, {{"dirlink", "x"}}, "dirlink/t.txt", "x/t.txt"},
    {"a chain of links, the last one relative to its own folder",
     {"final.txt", "sub/final.txt"},
     {{"c1", "c2"}, {"c2", "sub/c3"}, {"sub/c3", "../final.txt"}},
     "c1",
     "final.txt"},
    {"a dangling link", {"sub/keep.txt"}, {{"dl.txt", "sub/new.txt"}}, "dl.txt", "sub/new.txt"},
    // "~" stands for "./" 150 times: a link text longer than 256 bytes.
    {"a link whose text is 300 bytes long", {"x/t.txt", "t.txt"}, {{"long.txt", "~x/t.txt"}}, "long.txt", "x/t.txt"},
    {"a dangling link whose text is 300 bytes long",
     {"x/keep.txt"},
     {{"long.txt", "~x/new.txt"}},
     "long.txt",
     "x/new.txt"},
};

TEST(SaveTarget, FollowsLinksAsTheSystemOpensThePath) {
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString root = dir.path();
        for (const char* file : c.files) {
            const QString path = dir.filePath(QLatin1String(file));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            WriteBytes(path, QByteArray("earlier ") + file);
        }
        for (const auto& [link, text] : c.links) {
            const QString path = dir.filePath(QLatin1String(link));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            const QByteArray target =
                QByteArray(text).replace("@", QFile::encodeName(root)).replace("~", QByteArray("./").repeated(150));
            ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(path).constData()), 0) << link;
        }
        QMap<QString, QByteArray> expected = RegularFiles(root);
        expected.insert(QLatin1String(c.written), "new\r\n");

        const QString save = dir.filePath(QLatin1String(c.save));
        EXPECT_EQ(Save(save, QStringLiteral("new")), QString());
        EXPECT_EQ(ReadBytes(save), QByteArray("new\r\n")) << "open() of the same path reads another file";
        EXPECT_EQ(RegularFiles(root), expected) << "another file changed, or a temporary file was left";
        for (const auto& [link, text] : c.links) EXPECT_TRUE(QFileInfo(dir.filePath(QLatin1String(link))).isSymLink());
    }
}

TEST(SaveTarget, ALoopOfLinksIsRefusedWithTheSystemsReason) {
    QTemporaryDir dir;
    ASSERT_EQ(::symlink("l2", QFile::encodeName(dir.filePath(QStringLiteral("l1"))).constData()), 0);
    ASSERT_EQ(::symlink("l1", QFile::encodeName(dir.filePath(QStringLiteral("l2"))).constData()), 0);
    const QString message = Save(dir.filePath(QStringLiteral("l1")), QStringLiteral("new"));
    EXPECT_TRUE(message.contains(QStringLiteral("\"l1\""))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Too many levels of symbolic links"))) << message.toStdString();
    EXPECT_EQ(Entries(dir.path()), (QStringList{"l1", "l2"}));
}

// ------------------------------------------------------------- long names

TEST(SaveTarget, NamesAsLongAsTheFileSystemAllowsAreSaved) {
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QString name;
    };
    const Case cases[] = {
        {"255 bytes", QString(255, QLatin1Char('n'))},
        {"80 three-byte characters", QString(80, QChar(0x4E2D))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(c.name);
        EXPECT_EQ(Save(path, QStringLiteral("first")), QString());
        EXPECT_EQ(Save(path, QStringLiteral("second")), QString()) << "replacing it";
        EXPECT_EQ(ReadBytes(path), QByteArray("second\r\n"));

        // With a second name the file is written into, its earlier text
        // kept aside under a name that must fit too.
        const QString second = dir.filePath(QStringLiteral("second name of ") + QString(c.what));
        ASSERT_TRUE(SecondLink(path, second));
        EXPECT_EQ(Save(path, QStringLiteral("third")), QString()) << "writing into it";
        EXPECT_EQ(ReadBytes(second), QByteArray("third\r\n"));
        // A write that fails and cannot be put back leaves the copy, whose
        // name is cut before a whole character.
        fw::testseam::InjectWriteIntoFault(fw::testseam::WriteIntoFault::WriteAndPutBack);
        EXPECT_FALSE(Save(path, QStringLiteral("fourth")).isEmpty());
        const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("*.lumivar-copy-*")}, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        const QString& copy = copies.first();
        EXPECT_FALSE(copy.contains(QChar::ReplacementCharacter)) << "the name was cut inside a character";
        EXPECT_LE(QFile::encodeName(copy).size(), 255);
        EXPECT_TRUE(c.name.startsWith(copy.left(copy.indexOf(QStringLiteral(".lumivar-copy-")))));
        EXPECT_EQ(ReadBytes(dir.filePath(copy)), QByteArray("third\r\n"));
        EXPECT_EQ(ModeOf(dir.filePath(copy)) & 07777, 0600u);
        ASSERT_TRUE(QFile::remove(dir.filePath(copy)));
        ASSERT_TRUE(QFile::remove(second));
    }
    EXPECT_EQ(Entries(dir.path()).size(), 2) << "no temporary file left";
}

// --------------------------------------------- ACL and extended attributes

// The saver's own file keeps an ACL entry and an extended attribute exactly,
// each alone and both together, in a build that copies them onto a new file
// and in one that cannot (which writes into the file instead).
TEST(SaveTarget, TheSaversOwnFileKeepsItsAclAndExtendedAttributesExactly) {
    struct Case {
        const char* what;
        const char* aclEntry;   // setfacl -m, or none
        const char* attribute;  // a user attribute's name, or none
        mode_t mode;            // the mode with the entry: its group bits are the ACL's mask
    };
    const Case cases[] = {
        {"both", "user:nobody:rw-", "user.origin", 0660},
        {"an ACL entry alone", "u:daemon:r", nullptr, 0640},
        {"an attribute alone", nullptr, "user.tag", 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.txt"));
        WriteBytes(path, "earlier");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        if ((c.aclEntry != nullptr &&
             !Tool(QStringLiteral("setfacl"), {QStringLiteral("-m"), QLatin1String(c.aclEntry), path})) ||
            (c.attribute != nullptr &&
             !Tool(QStringLiteral("setfattr"), {QStringLiteral("-n"), QLatin1String(c.attribute), QStringLiteral("-v"),
                                                QStringLiteral("lab"), path}))) {
            GTEST_SKIP() << "this file system (or this machine's tools) holds no ACL or extended attribute";
        }
        const auto acl = [&] { return Tool(QStringLiteral("getfacl"), {QStringLiteral("-cp"), path}); };
        const auto attributes = [&] {
            return Tool(QStringLiteral("getfattr"),
                        {QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("^user\\."),
                         QStringLiteral("--absolute-names"), path});
        };
        const std::optional<QString> aclBefore = acl();
        const std::optional<QString> attributesBefore = attributes();
        ASSERT_EQ(ModeOf(path) & 07777, c.mode);
        if (c.aclEntry != nullptr) {
            ASSERT_TRUE(aclBefore && aclBefore->contains(QStringLiteral("user:")))
                << aclBefore.value_or("").toStdString();
        }
        if (c.attribute != nullptr) {
            ASSERT_TRUE(attributesBefore &&
                        attributesBefore->contains(QLatin1String(c.attribute) + QStringLiteral("=\"lab\"")));
        }

        EXPECT_EQ(Save(path, QStringLiteral("new")), QString());
        EXPECT_EQ(ReadBytes(path), QByteArray("new\r\n"));
        EXPECT_EQ(acl(), aclBefore) << "the ACL changed";
        EXPECT_EQ(attributes(), attributesBefore) << "an extended attribute changed";
        EXPECT_EQ(ModeOf(path) & 07777, c.mode) << "the group's bits changed";
        EXPECT_EQ(Entries(dir.path()), QStringList{"results.txt"}) << "a copy or a new file was left beside it";
    }
}

TEST(SaveTarget, AnAttributeTheNewFileCannotTakeIsKeptByWritingIntoTheFile) {
    // On a tmpfs each file takes room for its inode and its attributes from
    // one allowance. With room for two more files, a new file is made, but
    // a large user attribute cannot be copied onto it; the earlier text can
    // still be kept aside while the file itself is written into.
    if (!realfaults::IsRoot()) GTEST_SKIP() << "mounting a small disk needs root";
    realfaults::SmallDisk disk(256 * 1024, 16);
    ASSERT_TRUE(disk.Mounted()) << "a tmpfs could not be mounted";
    const QString path = disk.Path(QStringLiteral("results.txt"));
    const QByteArray file = QFile::encodeName(path);
    WriteBytes(path, "earlier");
    const QByteArray value(3000, 'v');
    if (::setxattr(file.constData(), "user.big", value.constData(), static_cast<size_t>(value.size()), 0) != 0) {
        GTEST_SKIP() << "this kernel's tmpfs holds no user attributes";
    }
    const auto freeFiles = [&] {
        struct statvfs info {};
        return ::statvfs(QFile::encodeName(disk.Root()).constData(), &info) == 0 ? qint64(info.f_favail) : -1;
    };
    for (int i = 0; freeFiles() > 2; ++i) {
        ASSERT_LT(i, 16);
        WriteBytes(disk.Path(QStringLiteral("f%1").arg(i)), QByteArray());
    }
    ASSERT_EQ(freeFiles(), 2);
    struct stat before {};
    ASSERT_EQ(::stat(file.constData(), &before), 0);
    const QStringList entries = Entries(disk.Root());

    EXPECT_EQ(Save(path, QStringLiteral("new")), QString());
    EXPECT_EQ(ReadBytes(path), QByteArray("new\r\n"));
    QByteArray kept(2 * value.size(), Qt::Uninitialized);
    const ssize_t length = ::getxattr(file.constData(), "user.big", kept.data(), static_cast<size_t>(kept.size()));
    EXPECT_TRUE(length == value.size() && kept.left(length) == value) << "the attribute was lost";
    struct stat after {};
    ASSERT_EQ(::stat(file.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(Entries(disk.Root()), entries) << "a copy or a new file was left";
}

TEST(SaveTarget, MetadataChangedDuringTheSaveIsTheOneKept) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    WriteBytes(path, "earlier");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    fw::SafeFileWriter writer(path);
    writer.Write("%PDF drawn while the user changed the file's mode");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0604), 0);
    writer.Commit();
    EXPECT_EQ(ModeOf(path) & 07777, 0604u);
}

TEST(SaveTarget, ATargetSwappedForAFolderDuringTheSaveIsNotCalledKept) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    WriteBytes(path, "earlier");
    fw::SafeFileWriter writer(path);
    writer.Write("%PDF");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    QString message;
    try {
        writer.Commit();
    } catch (const fw::IOException& e) {
        message = e.Message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("\"out.pdf\""))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("now a folder"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("left as it was"))) << message.toStdString();
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(Entries(dir.path()), QStringList{"out.pdf"}) << "no temporary file left";
}

// ------------------------------------------------ files of other owners

// What the system records of a file, as its tools show it.
struct Recorded {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::optional<QString> acl;
    std::optional<QString> attributes;
    bool operator==(const Recorded&) const = default;
};

Recorded RecordOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return {info.st_uid, info.st_gid, info.st_mode, Tool(QStringLiteral("getfacl"), {QStringLiteral("-cp"), path}),
            Tool(QStringLiteral("getfattr"), {QStringLiteral("-d"), QStringLiteral("--absolute-names"), path})};
}

void PrintTo(const Recorded& r, std::ostream* os) {
    *os << "owner " << r.owner << ", group " << r.group << ", mode " << std::oct << r.mode << std::dec << "\n"
        << r.acl.value_or("<no ACL>").toStdString() << r.attributes.value_or("<no attributes>").toStdString();
}

struct OtherOwnerCase {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    mode_t folderMode;  // the folder, root's
    bool sharedByAcl;   // nobody may read and write it through its ACL
    bool secondLink;
};

const OtherOwnerCase kOtherOwnerCases[] = {
    {"an ACL-shared file of another user", kDaemon, kDaemon, 0660, 0777, true, false},
    {"a file whose group the saver is not in", realfaults::kNobody, kDaemon, 0640, 0777, false, false},
    {"a writable file in a folder without write permission", realfaults::kNobody, realfaults::kNobody, 0644, 0755,
     false, false},
    {"a file with a second hard link", realfaults::kNobody, realfaults::kNobody, 0644, 0777, false, true},
    {"another user's file in a sticky folder", kDaemon, kDaemon, 0666, 01777, false, false},
};

// The kernel's fs.protected_regular, as it is set now.
int ProtectedRegular() {
    QFile setting(QStringLiteral("/proc/sys/fs/protected_regular"));
    return setting.open(QIODevice::ReadOnly) ? setting.readAll().trimmed().toInt() : 0;
}

TEST(SaveByAnotherUser, KeepsTheFileItsOwnerGroupPermissionsAndLinks) {
    if (!realfaults::IsRoot()) GTEST_SKIP() << "files of other users need root to be made";
    for (const OtherOwnerCase& c : kOtherOwnerCases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString folder = dir.filePath(QStringLiteral("folder"));
        const QString spare = dir.filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkdir(folder) && QDir().mkdir(spare));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        ASSERT_TRUE(Chown(spare, realfaults::kNobody, realfaults::kNobody));
        const QString path = QDir(folder).filePath(QStringLiteral("results.txt"));
        const QString link = QDir(folder).filePath(QStringLiteral("other name.txt"));
        WriteBytes(path, "earlier");
        ASSERT_TRUE(Chown(path, c.owner, c.group));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        if (c.secondLink) {
            ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
        }
        if (!Tool(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.origin"),
                                               QStringLiteral("-v"), QStringLiteral("lab"), path}) ||
            (c.sharedByAcl &&
             !Tool(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:nobody:rw"), path}))) {
            GTEST_SKIP() << "this file system (or this machine's tools) holds no ACL or extended attribute";
        }
        const Recorded before = RecordOf(path);
        const QStringList entries = Entries(folder);

        const realfaults::ChildResult child =
            realfaults::RunInChild(AsNobodyWithTempFolder(spare), [&] { return Save(path, QStringLiteral("new")); });
        ASSERT_EQ(child.exitCode, 0);
        if ((c.folderMode & 01002) == 01002 && ProtectedRegular() >= 1) {
            // The kernel lets no other user open a planted file in a sticky
            // world-writable folder, and neither does a save.
            EXPECT_TRUE(child.text.contains(QStringLiteral("\"results.txt\" could not be saved: Permission denied")))
                << child.text.toStdString();
            EXPECT_EQ(ReadBytes(path), QByteArray("earlier"));
            EXPECT_EQ(RecordOf(path), before);
            EXPECT_EQ(Entries(folder), entries);
            continue;
        }
        EXPECT_EQ(child.text, QString()) << "the report was not saved";
        EXPECT_EQ(ReadBytes(path), QByteArray("new\r\n"));
        EXPECT_EQ(RecordOf(path), before);
        EXPECT_EQ(Entries(folder), entries) << "a copy or a new file was left beside the file";
        EXPECT_EQ(Entries(spare), QStringList()) << "a copy was left in the temporary folder";
        if (c.secondLink) {
            EXPECT_EQ(ReadBytes(link), QByteArray("new\r\n")) << "the other name shows the old text";
        }
        const realfaults::ChildResult owner =
            realfaults::RunInChild([&] { return realfaults::BecomeUser(c.owner, c.group); },
                                   [&] { return QString::fromUtf8(ReadBytes(path)); });
        EXPECT_EQ(owner.text, QStringLiteral("new\r\n")) << "the earlier owner cannot read the file";
    }
}

TEST(SaveByAnotherUser, OnAFullDiskTheFileWrittenIntoKeepsItsEarlierText) {
    if (!realfaults::IsRoot()) GTEST_SKIP() << "mounting a small disk needs root";
    struct Case {
        const char* what;
        realfaults::FileSystem kind;
        qint64 size;
    };
    // On ext4 a reservation that runs out of room part-way has grown the
    // file already, and must be cut back.
    for (const Case& c : {Case{"tmpfs", realfaults::FileSystem::Tmpfs, 64 * 1024},
                          Case{"ext4", realfaults::FileSystem::Ext4, 2 * 1024 * 1024}}) {
        SCOPED_TRACE(c.what);
        realfaults::SmallDisk disk(c.size, 0, c.kind);
        if (!disk.Mounted()) {
            // A machine without loop devices has no ext4 disk to give.
            ASSERT_EQ(c.kind, realfaults::FileSystem::Ext4) << "a small tmpfs could not be mounted";
            GTEST_SKIP() << "no small ext4 disk can be mounted here (loop devices, mkfs.ext4)";
        }
        QTemporaryDir spare;
        ASSERT_TRUE(Chown(spare.path(), realfaults::kNobody, realfaults::kNobody));
        // The disk's root is root's: nobody may write the file but add no file beside it.
        const QString path = disk.Path(QStringLiteral("results.txt"));
        const QByteArray earlier(3000, 'e');
        WriteBytes(path, earlier);
        ASSERT_TRUE(Chown(path, realfaults::kNobody, realfaults::kNobody));
        disk.LeaveFree(4096);

        const realfaults::ChildResult child =
            realfaults::RunInChild(AsNobodyWithTempFolder(spare.path()), [&] { return Save(path, Report(40000)); });
        ASSERT_EQ(child.exitCode, 0);
        EXPECT_TRUE(child.text.contains(QStringLiteral("\"results.txt\""))) << child.text.toStdString();
        EXPECT_TRUE(child.text.contains(QStringLiteral("No space left on device"))) << child.text.toStdString();
        EXPECT_TRUE(child.text.contains(QStringLiteral("left as it was"))) << child.text.toStdString();
        EXPECT_TRUE(ReadBytes(path) == earlier) << "the earlier text changed, or the file grew";
        EXPECT_EQ(Entries(disk.Root()), (QStringList{"filler", "results.txt"}));
        EXPECT_EQ(Entries(spare.path()), QStringList()) << "a copy was left in the temporary folder";
    }
}

TEST(SaveIntoAFile, OnAFileSystemThatReservesNoSpaceSucceeds) {
    // ramfs has no fallocate: the reservation is skipped, not a failure.
    realfaults::SmallDisk disk(0, 0, realfaults::FileSystem::Ramfs);
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a ramfs needs root";
    const QString path = disk.Path(QStringLiteral("results.txt"));
    WriteBytes(path, QByteArray(3000, 'e'));
    ASSERT_TRUE(SecondLink(path, disk.Path(QStringLiteral("second"))));
    const QString report = Report(20000);
    EXPECT_EQ(Save(path, report), QString());
    EXPECT_EQ(ReadBytes(disk.Path(QStringLiteral("second"))), report.toUtf8() + "\r\n");
    EXPECT_EQ(Entries(disk.Root()), (QStringList{"results.txt", "second"}));
}

TEST(SaveTarget, OnAFileSystemWithoutInodeFlagsTheOwnersFileIsReplaced) {
    // ramfs has no inode flags (chattr's) and lists no extended attributes:
    // there is nothing a new file could miss, so it replaces the file, in
    // a build without the ACL libraries too.
    realfaults::SmallDisk disk(0, 0, realfaults::FileSystem::Ramfs);
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a ramfs needs root";
    const QString path = disk.Path(QStringLiteral("results.txt"));
    WriteBytes(path, QByteArray(3000, 'e'));
    ASSERT_EQ(InodeFlags(path), -1) << "this ramfs holds inode flags";
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    EXPECT_EQ(Save(path, QStringLiteral("new")), QString());
    EXPECT_EQ(ReadBytes(path), QByteArray("new\r\n"));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the file was written into";
    EXPECT_EQ(Entries(disk.Root()), QStringList{"results.txt"});
}

TEST(SaveTarget, OnAFileSystemWithoutExtendedAttributesTheFileIsReplaced) {
    // Where the file system has no extended attributes at all (ENOTSUP),
    // a file has none to lose: a build without the ACL libraries replaces
    // it as anywhere else. No such file system can be mounted here; a
    // build with the libraries lets them list the attributes themselves.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.txt"));
    WriteBytes(path, "earlier");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    fw::testseam::RefuseAttributeLists(true);
    const QString message = Save(path, QStringLiteral("new"));
    fw::testseam::RefuseAttributeLists(false);
    EXPECT_EQ(message, QString());
    EXPECT_EQ(ReadBytes(path), QByteArray("new\r\n"));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the file was written into";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(dir.path()), QStringList{"results.txt"});
}

TEST(SaveByAnotherUser, RootReplacesAFileOfAnotherOwnerOrGroupAndNeedsNoRoomForACopy) {
    // Root can give the new file the earlier one's owner and group, both or
    // either alone, so the file is replaced: room for the new text is
    // enough, where writing into it would need room for a copy of the
    // earlier text too.
    if (!realfaults::IsRoot()) GTEST_SKIP() << "mounting a small disk needs root";
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
    };
    const Case cases[] = {
        {"another user's file", realfaults::kNobody, realfaults::kNobody},
        {"root's file of another group", 0, realfaults::kNobody},
        {"another user's file of root's group", realfaults::kNobody, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        realfaults::SmallDisk disk(256 * 1024);
        ASSERT_TRUE(disk.Mounted()) << "a tmpfs could not be mounted";
        const QString path = disk.Path(QStringLiteral("results.txt"));
        WriteBytes(path, QByteArray(40000, 'e'));
        ASSERT_TRUE(Chown(path, c.owner, c.group));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        disk.LeaveFree(16384);
        const QString report = Report(8000);
        EXPECT_EQ(Save(path, report), QString());
        EXPECT_EQ(ReadBytes(path), report.toUtf8() + "\r\n");
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.group);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(Entries(disk.Root()), (QStringList{"filler", "results.txt"}));
    }
}

TEST(SaveIntoAFile, AFailureHalfWayPutsTheEarlierTextBackOrNamesTheCopy) {
    // A file with a second hard link is written into, also by root.
    struct Case {
        fw::testseam::WriteIntoFault fault;
        bool putBack;
    };
    for (const Case& c : {Case{fw::testseam::WriteIntoFault::Write, true},
                          Case{fw::testseam::WriteIntoFault::WriteAndPutBack, false}}) {
        SCOPED_TRACE(c.putBack ? "put back" : "not put back");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.txt"));
        const QByteArray earlier(5000, 'e');
        WriteBytes(path, earlier);
        ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                         QFile::encodeName(dir.filePath(QStringLiteral("second"))).constData()),
                  0);
        fw::testseam::InjectWriteIntoFault(c.fault);
        const QString message = Save(path, Report(20000));
        EXPECT_TRUE(message.contains(QStringLiteral("\"results.txt\" could not be written: Input/output error")))
            << message.toStdString();
        if (c.putBack) {
            EXPECT_TRUE(message.contains(QStringLiteral("The earlier file was left as it was.")))
                << message.toStdString();
            EXPECT_TRUE(ReadBytes(path) == earlier) << "the earlier text was not put back";
            EXPECT_EQ(Entries(dir.path()), (QStringList{"results.txt", "second"}));
            continue;
        }
        const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("results.txt.lumivar-copy-*")});
        ASSERT_EQ(copies.size(), 1) << "the copy was not kept";
        EXPECT_TRUE(message.contains(QStringLiteral("The earlier text is kept in the file \"%1\" in the folder \"%2\".")
                                         .arg(copies.first(), QDir::toNativeSeparators(dir.path()))))
            << message.toStdString();
        EXPECT_TRUE(ReadBytes(dir.filePath(copies.first())) == earlier);
        EXPECT_EQ(ModeOf(dir.filePath(copies.first())) & 07777, 0600u) << "the copy is readable by others";
    }
}

// ------------------------------------------------------ files made anew

TEST(SaveANewFile, GetsThePermissionsOpenGivesIt) {
    QTemporaryDir dir;
    // Under a umask, in a child so that the test's own umask stays.
    for (const auto& [mask, mode] : {std::pair{mode_t{027}, mode_t{0640}}, std::pair{mode_t{077}, mode_t{0600}}}) {
        SCOPED_TRACE(mask);
        const QString path = dir.filePath(QStringLiteral("umask%1.txt").arg(mask, 0, 8));
        const realfaults::ChildResult child = realfaults::RunInChild(
            [mask = mask] {
                ::umask(mask);
                return true;
            },
            [&] { return Save(path, QStringLiteral("new")); });
        ASSERT_EQ(child.exitCode, 0);
        EXPECT_EQ(child.text, QString());
        EXPECT_EQ(ModeOf(path) & 07777, mode);
    }
    // In a folder with a default ACL: what touch gives a file there.
    const QString folder = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(folder));
    if (!Tool(QStringLiteral("setfacl"),
              {QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("u:nobody:rwx,g::r-x,o::---"), folder})) {
        GTEST_SKIP() << "this file system (or this machine's tools) holds no ACL";
    }
    const QString touched = QDir(folder).filePath(QStringLiteral("touched.txt"));
    const QString saved = QDir(folder).filePath(QStringLiteral("saved.txt"));
    ASSERT_TRUE(Tool(QStringLiteral("touch"), {touched}));
    EXPECT_EQ(Save(saved, QStringLiteral("new")), QString());
    const std::optional<QString> acl = Tool(QStringLiteral("getfacl"), {QStringLiteral("-cp"), saved});
    EXPECT_TRUE(acl && acl->contains(QStringLiteral("user:nobody:rwx"))) << acl.value_or("").toStdString();
    EXPECT_EQ(acl, Tool(QStringLiteral("getfacl"), {QStringLiteral("-cp"), touched}));
    EXPECT_EQ(ModeOf(saved), ModeOf(touched));
}

TEST(SaveANewFile, ARelativeNameInARemovedWorkingFolderCreatesNothing) {
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkdir(gone));
    const QString name = QStringLiteral("lumivar-relative-%1.txt").arg(::getpid());
    const realfaults::ChildResult child = realfaults::RunInChild(
        [&] {
            const QByteArray folder = QFile::encodeName(gone);
            return ::chdir(folder.constData()) == 0 && ::rmdir(folder.constData()) == 0;
        },
        [&] { return Save(name, QStringLiteral("new")); });
    const QString atRoot = QStringLiteral("/") + name;
    const bool createdAtRoot = QFile::exists(atRoot);
    QFile::remove(atRoot);
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_FALSE(createdAtRoot) << "the file was made at the root";
    EXPECT_TRUE(child.text.contains(QStringLiteral("\"%1\"").arg(name))) << child.text.toStdString();
    EXPECT_TRUE(child.text.contains(QStringLiteral("No such file or directory"))) << child.text.toStdString();
    EXPECT_EQ(Entries(dir.path()), QStringList());
}

TEST(SaveTarget, ASaveKilledBeforeItsEndLeavesOnlyTheEarlierFile) {
    realfaults::SmallDisk disk(1024 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a small disk needs root";
    const QString path = disk.Path(QStringLiteral("results.txt"));
    WriteBytes(path, "earlier");
    const realfaults::ChildResult child = realfaults::RunInChild([] { return true; },
                                                                 [&] {
                                                                     fw::SafeFileWriter writer(path);
                                                                     writer.Write(QByteArray(200000, 'n'));
                                                                     ::raise(SIGKILL);
                                                                     return QString();
                                                                 });
    EXPECT_EQ(child.exitCode, 128 + SIGKILL);
    EXPECT_EQ(Entries(disk.Root()), QStringList{"results.txt"}) << "a part-written file was left beside it";
    EXPECT_EQ(ReadBytes(path), QByteArray("earlier"));
}

// ------------------------------------------------------ without /proc

TEST(SaveTarget, WithoutProcTheMessageSaysThatSavingNeedsIt) {
    if (!realfaults::IsRoot()) GTEST_SKIP() << "hiding /proc in a mount namespace of its own needs root";
    QTemporaryDir dir;
    const QString earlier = dir.filePath(QStringLiteral("results.txt"));
    const QString fresh = dir.filePath(QStringLiteral("new.txt"));
    WriteBytes(earlier, "earlier");
    // In a child with mounts of its own, an empty file system over /proc.
    const realfaults::ChildResult child = realfaults::RunInChild(
        [] {
            return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("none", "/proc", "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k") == 0 &&
                   ::access("/proc/self", F_OK) != 0;
        },
        [&] { return Save(earlier, QStringLiteral("new")) + QLatin1Char('\n') + Save(fresh, QStringLiteral("new")); });
    if (child.exitCode == 77) GTEST_SKIP() << "no mount namespace of its own, or no file system over /proc, here";
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.text,
              QStringLiteral("The file \"results.txt\" could not be saved: saving needs the system's /proc, "
                             "which is not mounted. It was left as it was.\n"
                             "The file \"new.txt\" could not be saved: saving needs the system's /proc, "
                             "which is not mounted."));
    EXPECT_EQ(ReadBytes(earlier), QByteArray("earlier"));
    EXPECT_EQ(Entries(dir.path()), QStringList{"results.txt"});
}

// ---------------------------------------------------- a bound file

TEST(SaveTarget, AFileBoundOverTheNameIsWrittenIntoAndStaysBound) {
    // No rename can replace a mount point: the file is written into, as
    // the shell's ">" writes it, and stays bound.
    if (!realfaults::IsRoot()) GTEST_SKIP() << "binding a file over a name needs root";
    struct Case {
        const char* what;
        bool whileSaving;  // bound over itself once the save has begun
    };
    for (const Case& c : {Case{"another file bound before the save", false},
                          Case{"the file bound over itself while the save runs", true}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("folder"));
        const QString sources = dir.filePath(QStringLiteral("sources"));
        ASSERT_TRUE(QDir().mkdir(folder) && QDir().mkdir(sources));
        const QString path = QDir(folder).filePath(QStringLiteral("results.txt"));
        const QString source = c.whileSaving ? path : QDir(sources).filePath(QStringLiteral("bound.txt"));
        WriteBytes(path, "underneath");
        if (!c.whileSaving) WriteBytes(source, "earlier");
        std::optional<realfaults::BoundFile> bound;
        if (!c.whileSaving) bound.emplace(source, path);

        const QByteArray text = Report(100000).toUtf8();
        // What the folder holds once writing into the file was chosen.
        QStringList whileWriting;
        fw::testseam::OnSaveStep([&](fw::testseam::SaveStep step) {
            if (step == fw::testseam::SaveStep::WriteIntoChosen) whileWriting = Entries(folder);
        });
        const std::shared_ptr<void> unhook(nullptr, [](void*) { fw::testseam::OnSaveStep({}); });
        QString message;
        try {
            fw::SafeFileWriter writer(path);
            writer.Write(text);
            if (c.whileSaving) bound.emplace(source, path);
            writer.Commit();
        } catch (const fw::IOException& e) {
            message = e.Message();
        }
        ASSERT_TRUE(bound && bound->Mounted()) << "a file could not be bound over another";
        EXPECT_EQ(message, QString());
        EXPECT_TRUE(ReadBytes(path) == text) << "the text did not arrive";
        EXPECT_TRUE(ReadBytes(source) == text) << "the bound file did not get the text";
        EXPECT_TRUE(bound->StillMounted()) << "the mount is gone";
        if (!c.whileSaving) {
            // A mount point known as one from the start: no new file is
            // named beside it for a rename that cannot be made.
            EXPECT_EQ(whileWriting, QStringList{"results.txt"});
        }
        EXPECT_EQ(Entries(folder), QStringList{"results.txt"}) << "a new file or a copy was left";
        EXPECT_EQ(Entries(sources), c.whileSaving ? QStringList() : QStringList{"bound.txt"});
        bound.reset();
        if (!c.whileSaving) {
            EXPECT_EQ(ReadBytes(path), QByteArray("underneath")) << "the file underneath changed";
        }
    }
}

// ------------------------------------------- a folder that keeps its names

// Sets or clears a folder's inode flag "append only" (chattr +a): names can
// be added to it, never removed or renamed. Whether the flag is now so.
bool SetAppendOnly(const QString& folder, bool on) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
           ((flags & FS_APPEND_FL) != 0) == on;
    ::close(fd);
    return done;
}

// The copies aside of a file named "results.txt" that /tmp holds.
QStringList TmpCopies() {
    return QDir(QStringLiteral("/tmp"))
        .entryList({QStringLiteral("results.txt.lumivar-copy-*")}, QDir::Files | QDir::Hidden);
}

// The modes (in octal) of the files this process holds open that were
// made in /tmp under a name of the saver's and have lost it since.
QStringList RemovedSpareFileModes() {
    QStringList modes;
    const QString fds = QStringLiteral("/proc/self/fd");
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = fds + QLatin1Char('/') + fd;
        char link[4096];
        const ssize_t length = ::readlink(QFile::encodeName(path).constData(), link, sizeof link);
        const QString target = QFile::decodeName(QByteArray(link, std::max<ssize_t>(length, 0)));
        struct stat info {};
        if (target.startsWith(QLatin1String("/tmp/.lumivar-")) && target.endsWith(QLatin1String(" (deleted)")) &&
            ::stat(QFile::encodeName(path).constData(), &info) == 0) {
            modes << QString::number(info.st_mode & 07777, 8);
        }
    }
    return modes;
}

TEST(SaveTarget, InAFolderThatKeepsEveryNameTheFileIsWrittenInto) {
    // No name a save gave a file there could go again: the folder gains
    // none, the text is written into the file, and its copy waits in the
    // temporary folder. A folder that the saver may write and search but
    // not read is no different. A $TMPDIR that is missing, or keeps its
    // names too, is passed over for /tmp, and no folder keeps a name.
    // Where /tmp cannot be used either, the save is refused.
    if (!realfaults::IsRoot()) GTEST_SKIP() << "chattr +a and a disk of its own need root";
    // NoneUsable: $TMPDIR missing, and a read-only file system over /tmp
    // in the saver's own mount namespace, which reaches the folder through
    // a mount point of its own.
    enum class Tmp { Usable, Missing, AppendOnly, NoneUsable };
    struct Case {
        const char* what;
        bool earlier;       // a file is there
        bool secondName;    // with a second hard link
        mode_t folderMode;  // the folder, root's
        bool asNobody;      // saved by nobody, whose file it is; else by root
        Tmp tmp = Tmp::Usable;
        bool nameless = true;  // the file systems make files without a name
    };
    const Case cases[] = {
        {"the saver's own file", true, false, 0755, false},
        {"a file with a second name", true, true, 0755, false},
        {"a new file", false, false, 0755, false},
        {"the saver's own file, the folder not readable", true, false, 01733, true},
        {"a file with a second name, the folder not readable", true, true, 01733, true},
        {"a file with a second name, $TMPDIR missing", true, true, 0755, false, Tmp::Missing},
        {"a file with a second name, $TMPDIR append-only", true, true, 0755, false, Tmp::AppendOnly},
        {"the same without nameless files", true, true, 0755, false, Tmp::AppendOnly, false},
        // Last: a machine without mount namespaces skips it.
        {"a file with a second name, $TMPDIR missing and /tmp read-only", true, true, 0755, false, Tmp::NoneUsable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // tmpfs keeps the flag on newer kernels, ext4 on every one.
        std::optional<realfaults::SmallDisk> disk;
        QString folder;
        for (const realfaults::FileSystem kind : {realfaults::FileSystem::Tmpfs, realfaults::FileSystem::Ext4}) {
            disk.emplace(2 * 1024 * 1024, 0, kind);
            folder = disk->Path(QStringLiteral("folder"));
            if (disk->Mounted() && QDir().mkdir(folder) && ::chmod(QFile::encodeName(folder).constData(), 0755) == 0 &&
                SetAppendOnly(folder, true)) {
                break;
            }
            disk.reset();
        }
        if (!disk) GTEST_SKIP() << "no disk here (tmpfs, ext4) takes chattr +a on a folder";
        const QString spare = disk->Path(QStringLiteral("tmp"));
        // Cleared again whatever happens, so that the disk can go.
        const std::shared_ptr<void> clear(nullptr, [&](void*) {
            SetAppendOnly(folder, false);
            SetAppendOnly(spare, false);
        });
        ASSERT_TRUE(QDir().mkdir(spare));
        const uid_t saver = c.asNobody ? realfaults::kNobody : 0;
        ASSERT_TRUE(Chown(spare, saver, saver));
        if (c.tmp == Tmp::AppendOnly) {
            ASSERT_TRUE(SetAppendOnly(spare, true));
        }
        const QString tmpdir =
            c.tmp == Tmp::Usable || c.tmp == Tmp::AppendOnly ? spare : disk->Path(QStringLiteral("missing"));
        const QString path = QDir(folder).filePath(QStringLiteral("results.txt"));
        const QString second = QDir(folder).filePath(QStringLiteral("second"));
        const QTemporaryDir mountPoint(QDir::current().filePath(QStringLiteral("lumivar-mount-XXXXXX")));
        const QString saved =
            c.tmp == Tmp::NoneUsable ? QDir(mountPoint.path()).filePath(QStringLiteral("folder/results.txt")) : path;
        struct stat before {};
        if (c.earlier) {
            WriteBytes(path, "earlier");
            ASSERT_TRUE(Chown(path, saver, saver));
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
        }
        if (c.secondName) {
            ASSERT_TRUE(SecondLink(path, second));
        }
        // The mode, once the names are made: an append-only folder's mode
        // cannot be changed.
        ASSERT_TRUE(SetAppendOnly(folder, false));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        ASSERT_TRUE(SetAppendOnly(folder, true));
        const QStringList entries = c.earlier ? Entries(folder) : QStringList{"results.txt"};

        // In the child: the save's message, the copies in /tmp while the
        // copy is kept, and the modes of the spare files /tmp holds
        // without a name while the file is written into.
        const realfaults::ChildResult child = realfaults::RunInChild(
            [&] {
                if (c.tmp == Tmp::NoneUsable &&
                    !(::unshare(CLONE_NEWNS) == 0 &&
                      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                      ::mount(QFile::encodeName(disk->Root()).constData(),
                              QFile::encodeName(mountPoint.path()).constData(), nullptr, MS_BIND, nullptr) == 0 &&
                      ::mount("none", "/tmp", "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=4k") == 0)) {
                    return false;
                }
                return ::setenv("TMPDIR", QFile::encodeName(tmpdir).constData(), 1) == 0 &&
                       (!c.asNobody || realfaults::DropRights());
            },
            [&] {
                std::optional<NoNamelessFiles> noNameless;
                if (!c.nameless) noNameless.emplace();
                QStringList copies;
                QStringList spareModes;
                const StepHook hook([&](fw::testseam::SaveStep step) {
                    if (step == fw::testseam::SaveStep::CopyKept) copies = TmpCopies();
                    if (step == fw::testseam::SaveStep::WriteIntoChosen) spareModes = RemovedSpareFileModes();
                });
                return QStringList{Save(saved, QStringLiteral("new")), copies.join(QLatin1Char(' ')),
                                   spareModes.join(QLatin1Char(' '))}
                    .join(QLatin1Char('\n'));
            });
        if (c.tmp == Tmp::NoneUsable && child.exitCode == 77)
            GTEST_SKIP() << "no mount namespace of its own, or no file system over /tmp, here";
        ASSERT_EQ(child.exitCode, 0);
        const QStringList report = child.text.split(QLatin1Char('\n'));
        ASSERT_EQ(report.size(), 3) << child.text.toStdString();
        if (c.tmp == Tmp::NoneUsable) {
            EXPECT_EQ(
                report[0],
                QStringLiteral("The file \"results.txt\" could not be saved: names in the folder \"%1\" cannot be "
                               "removed, and no temporary file can be made in the folder \"%2\" (No such file or "
                               "directory) or in the folder \"/tmp\" (Read-only file system). It was left as it was.")
                    .arg(QFileInfo(saved).path(), tmpdir));
            EXPECT_EQ(ReadBytes(path), QByteArray("earlier"));
            EXPECT_EQ(Entries(folder), entries) << "the folder gained a name";
            continue;
        }
        EXPECT_EQ(report[0], QString());
        const QStringList copiesInTmp = report[1].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (c.tmp == Tmp::Usable) {
            EXPECT_EQ(copiesInTmp, QStringList()) << "/tmp was used, not $TMPDIR";
        } else if (c.secondName) {
            EXPECT_EQ(copiesInTmp.size(), 1) << "the copy did not wait in /tmp";
        }
        for (const QString& copy : copiesInTmp) {
            EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/") + copy)) << "a copy was left in /tmp";
        }
        if (!c.nameless) {
            EXPECT_EQ(report[2], QStringLiteral("600")) << "the spare file is not private, or not in /tmp";
        }
        EXPECT_EQ(ReadBytes(path), QByteArray("new\r\n"));
        EXPECT_EQ(Entries(folder), entries) << "the folder gained a name for good";
        EXPECT_EQ(Entries(spare), QStringList()) << "a name was left in the temporary folder";
        if (c.tmp == Tmp::Missing) {
            EXPECT_FALSE(QFileInfo::exists(tmpdir));
        }
        if (c.secondName) {
            EXPECT_EQ(ReadBytes(second), QByteArray("new\r\n"));
        }
        if (c.earlier) {
            struct stat after {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "the file was not written into";
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
    }
}

// ------------------------------------------------------------- reading

TEST(ReadSource, ThatIsNoRegularFileIsRefusedAtOnce) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    const QString busyFifo = dir.filePath(QStringLiteral("busy.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(busyFifo).constData(), 0666), 0);
    // A writer that keeps the FIFO open and writes nothing more.
    const int writer = ::open(QFile::encodeName(busyFifo).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "a\tb\t.5\t.5\n", 10), 10);

    struct Case {
        QString path;
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {fifo, "\"pipe.txt\"", "FIFO"},                                 // opening it would wait for a writer for ever
        {busyFifo, "\"busy.txt\"", "FIFO"},                             // reading it would wait for an end for ever
        {QStringLiteral("/dev/zero"), "\"zero\"", "character device"},  // endless
        {QStringLiteral("/dev/null"), "\"null\"", "character device"},
        {dir.path(), "could not be opened", "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString message = ReadFirstLine(c.path);
        EXPECT_TRUE(message.contains(QLatin1String(c.name))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("not a regular file"))) << message.toStdString();
    }
    ::close(writer);
}

TEST(ReadSource, AFileThatIsGoneOrForbiddenGivesTheReasonOfThatCall) {
    QTemporaryDir dir;
    EXPECT_TRUE(
        ReadFirstLine(dir.filePath(QStringLiteral("gone.txt"))).contains(QStringLiteral("No such file or directory")));
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    WriteBytes(secret, "a\n");
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0), 0);
    const realfaults::ChildResult child =
        realfaults::RunInChild(realfaults::DropRights, [&] { return ReadFirstLine(secret); });
    if (child.exitCode == 77) GTEST_SKIP() << "the rights of another user cannot be taken here";
    EXPECT_TRUE(child.text.contains(QStringLiteral("\"secret.txt\" could not be opened: Permission denied")))
        << child.text.toStdString();
}

}  // namespace
