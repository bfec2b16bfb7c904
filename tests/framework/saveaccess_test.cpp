// A save, and a PDF printed to a file, reach exactly the file that the
// saver's own open(2) with O_CREAT of that name reaches, and are refused
// wherever that open is, under every setting of the kernel's protections of
// links and files in sticky folders (fs.protected_symlinks and
// fs.protected_regular). One user plants, another saves, as on a shared
// machine. The settings are machine-wide: the test sets them, puts them
// back when it ends, failed or not, and runs alone.

#include "exceptions.h"
#include "printing.h"
#include "realfaults.h"
#include "testfiles.h"  // PrintTo for QStrings
#include "testseam.h"
#include "textstream.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kDaemon = 1;
constexpr uid_t kBin = 2;
constexpr uid_t kNobody = realfaults::kNobody;
// The group of the group folder, which daemon and nobody are members of.
constexpr gid_t kMembers = 4242;

// fs.protected_symlinks and fs.protected_regular, put back as they were
// when the object goes.
class ProtectionSettings {
public:
    ProtectionSettings() : symlinks_(Read("protected_symlinks")), regular_(Read("protected_regular")) {}
    ~ProtectionSettings() {
        if (!symlinks_.isEmpty()) Write("protected_symlinks", symlinks_);
        if (!regular_.isEmpty()) Write("protected_regular", regular_);
    }
    ProtectionSettings(const ProtectionSettings&) = delete;
    ProtectionSettings& operator=(const ProtectionSettings&) = delete;

    // Whether both could be set.
    bool Set(int symlinks, int regular) {
        return Write("protected_symlinks", QByteArray::number(symlinks)) &&
               Write("protected_regular", QByteArray::number(regular));
    }

private:
    static QString Path(const char* name) { return QStringLiteral("/proc/sys/fs/") + QLatin1String(name); }
    static QByteArray Read(const char* name) {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }
    static bool Write(const char* name, const QByteArray& value) {
        const int fd = ::open(QFile::encodeName(Path(name)).constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written = ::write(fd, value.constData(), static_cast<size_t>(value.size())) == value.size();
        ::close(fd);
        return written && Read(name) == value;
    }

    QByteArray symlinks_;
    QByteArray regular_;
};

// Something a scene holds besides its folders: a regular file with its
// text, or a symbolic link with the text it points to.
struct Entry {
    const char* path;
    bool link;
    uid_t owner;
    gid_t group;
    mode_t mode;
    const char* text;
};

struct Row {
    const char* what;
    uid_t saver;
    std::vector<Entry> entries;
    const char* save;  // the name saved to, in the scene
    bool pdf = false;
};

// Every scene has a home of daemon's with daemon's file mine.txt, a file of
// root's, a sticky world-writable folder and a sticky group folder, both
// bin's; a row adds what it plants.
const Row kRows[] = {
    {"another user's link to the saver's file",
     kDaemon,
     {{"shared/report.txt", true, kNobody, kNobody, 0, "../home/mine.txt"}},
     "shared/report.txt"},
    {"another user's link, dangling",
     kDaemon,
     {{"shared/report.txt", true, kNobody, kNobody, 0, "../home/new.txt"}},
     "shared/report.txt"},
    {"a chain: the saver's own link, then the planted one",
     kDaemon,
     {{"home/chain.txt", true, kDaemon, kDaemon, 0, "../shared/report.txt"},
      {"shared/report.txt", true, kNobody, kNobody, 0, "../home/mine.txt"}},
     "home/chain.txt"},
    {"a chain that ends in a planted dangling link",
     kDaemon,
     {{"home/chain.txt", true, kDaemon, kDaemon, 0, "../shared/report.txt"},
      {"shared/report.txt", true, kNobody, kNobody, 0, "../home/new.txt"}},
     "home/chain.txt"},
    {"the saver's own link",
     kDaemon,
     {{"shared/report.txt", true, kDaemon, kDaemon, 0, "../home/mine.txt"}},
     "shared/report.txt"},
    {"the saver's own dangling link",
     kDaemon,
     {{"shared/report.txt", true, kDaemon, kDaemon, 0, "../home/new.txt"}},
     "shared/report.txt"},
    {"the folder owner's link",
     kDaemon,
     {{"shared/report.txt", true, kBin, kBin, 0, "../home/mine.txt"}},
     "shared/report.txt"},
    {"the folder owner's dangling link",
     kDaemon,
     {{"shared/report.txt", true, kBin, kBin, 0, "../home/new.txt"}},
     "shared/report.txt"},
    {"a group member's dangling link in the group folder",
     kDaemon,
     {{"group/report.txt", true, kNobody, kMembers, 0, "../home/new.txt"}},
     "group/report.txt"},
    {"another user's 0666 file",
     kDaemon,
     {{"shared/report.txt", false, kNobody, kNobody, 0666, "planted"}},
     "shared/report.txt"},
    {"a group member's 0664 file in the group folder",
     kDaemon,
     {{"group/report.txt", false, kNobody, kMembers, 0664, "planted"}},
     "group/report.txt"},
    {"the folder owner's file",
     kDaemon,
     {{"shared/report.txt", false, kBin, kBin, 0666, "the owner's"}},
     "shared/report.txt"},
    {"a new file through another user's link to a folder",
     kDaemon,
     {{"shared/home", true, kNobody, kNobody, 0, "../home"}},
     "shared/home/new.txt"},
    {"the saver's file through another user's link to a folder",
     kDaemon,
     {{"shared/home", true, kNobody, kNobody, 0, "../home"}},
     "shared/home/mine.txt"},
    {"a new file through another user's link to a folder, written as DIR/./NAME",
     kDaemon,
     {{"shared/home", true, kNobody, kNobody, 0, "../home"}},
     "shared/home/./new.txt"},
    {"another user's link to root's file, root saving",
     kRoot,
     {{"shared/report.txt", true, kNobody, kNobody, 0, "../rootfile.txt"}},
     "shared/report.txt"},
    {"another user's 0666 file, root saving",
     kRoot,
     {{"shared/report.txt", false, kNobody, kNobody, 0666, "planted"}},
     "shared/report.txt"},
    {"a PDF through another user's link",
     kDaemon,
     {{"shared/report.pdf", true, kNobody, kNobody, 0, "../home/mine.txt"}},
     "shared/report.pdf",
     true},
    {"a PDF over another user's 0666 file",
     kDaemon,
     {{"shared/report.pdf", false, kNobody, kNobody, 0666, "planted"}},
     "shared/report.pdf",
     true},
};

bool Own(const QString& path, uid_t owner, gid_t group, mode_t mode, bool link = false) {
    const QByteArray p = QFile::encodeName(path);
    if (link) return ::lchown(p.constData(), owner, group) == 0;
    return ::chown(p.constData(), owner, group) == 0 && ::chmod(p.constData(), mode) == 0;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lays out a row's scene in `root`.
bool BuildScene(const QString& root, const Row& row) {
    const QDir dir(root);
    bool built = Own(root, kRoot, kRoot, 0755) && dir.mkdir(QStringLiteral("home")) &&
                 dir.mkdir(QStringLiteral("shared")) && dir.mkdir(QStringLiteral("group")) &&
                 WriteFile(dir.filePath(QStringLiteral("home/mine.txt")), "mine") &&
                 WriteFile(dir.filePath(QStringLiteral("rootfile.txt")), "root's") &&
                 Own(dir.filePath(QStringLiteral("home")), kDaemon, kDaemon, 0755) &&
                 Own(dir.filePath(QStringLiteral("home/mine.txt")), kDaemon, kDaemon, 0644) &&
                 Own(dir.filePath(QStringLiteral("rootfile.txt")), kRoot, kRoot, 0644) &&
                 Own(dir.filePath(QStringLiteral("shared")), kBin, kBin, 01777) &&
                 Own(dir.filePath(QStringLiteral("group")), kBin, kMembers, 01770);
    for (const Entry& e : row.entries) {
        const QString path = dir.filePath(QLatin1String(e.path));
        built = built &&
                (e.link ? ::symlink(e.text, QFile::encodeName(path).constData()) == 0
                        : WriteFile(path, QByteArray(e.text))) &&
                Own(path, e.owner, e.group, e.mode, e.link);
    }
    return built;
}

// For RunInChild: takes the rights of `user`, with the group folder's group
// among its groups; root stays root.
std::function<bool()> Become(uid_t user) {
    return [user] {
        if (user == kRoot) return true;
        const std::array<gid_t, 2> groups{static_cast<gid_t>(user), kMembers};
        return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0;
    };
}

// Every entry of a scene (links not followed) with what the system records
// of it, and its text.
QMap<QString, QString> Snapshot(const QString& root) {
    QMap<QString, QString> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) continue;
        QString what = QStringLiteral("%1:%2 %3 ").arg(info.st_uid).arg(info.st_gid).arg(info.st_mode, 0, 8);
        if (S_ISLNK(info.st_mode)) {
            what += QStringLiteral("-> ") + QFile::symLinkTarget(path);
        } else if (S_ISREG(info.st_mode)) {
            QFile file(path);
            what += file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().left(40)) : QString();
        }
        entries.insert(QDir(root).relativeFilePath(path), what);
    }
    return entries;
}

// The regular file of the scene that has this device and inode.
QString FileWithInode(const QString& root, const QString& devIno) {
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 &&
            QStringLiteral("%1:%2").arg(info.st_dev).arg(info.st_ino) == devIno) {
            return QDir(root).relativeFilePath(path);
        }
    }
    return QStringLiteral("<outside the scene>");
}

// What the saver's own open(2) of the name does: "refused N" with its error
// number, or the scene's file it reaches.
QString OpenAsTheShellDoes(const Row& row) {
    QTemporaryDir scene;
    if (!BuildScene(scene.path(), row)) return QStringLiteral("<no scene>");
    const QString path = QDir(scene.path()).filePath(QLatin1String(row.save));
    const realfaults::ChildResult child = realfaults::RunInChild(Become(row.saver), [&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return QStringLiteral("refused %1").arg(errno);
        struct stat info {};
        ::fstat(fd, &info);
        ::close(fd);
        return QStringLiteral("%1:%2").arg(info.st_dev).arg(info.st_ino);
    });
    if (child.exitCode != 0) return QStringLiteral("<child failed>");
    return child.text.startsWith(QLatin1String("refused")) ? child.text : FileWithInode(scene.path(), child.text);
}

// Saves, or prints to a PDF file, as the row's saver; the failure's
// message, or "" on success.
QString SaveAs(const Row& row, const QString& path) {
    const realfaults::ChildResult child = realfaults::RunInChild(Become(row.saver), [&] {
        try {
            if (row.pdf) {
                auto graphics = fw::PdfGraphics(path);
                graphics->Painter().drawText(QPointF(10, 10), QStringLiteral("new"));
                graphics->Finish();
            } else {
                auto stream = fw::TextOutputStream::Create(std::make_shared<fw::FolderItem>(path));
                stream->WriteLine(QStringLiteral("new"));
                stream->Close();
            }
            return QString();
        } catch (const fw::IOException& e) {
            return e.Message();
        }
    });
    return child.exitCode == 0 ? child.text : QStringLiteral("<child failed>");
}

TEST(SaveInASharedFolder, GoesWhereTheSaversOwnOpenGoesUnderEverySetting) {
    if (!realfaults::IsRoot()) GTEST_SKIP() << "files of other users and the kernel's settings need root";
    ProtectionSettings settings;
    for (const int symlinks : {0, 1}) {
        for (const int regular : {0, 1, 2}) {
            if (!settings.Set(symlinks, regular)) {
                GTEST_SKIP() << "fs.protected_symlinks and fs.protected_regular cannot be written here";
            }
            SCOPED_TRACE(
                QStringLiteral("protected_symlinks=%1 protected_regular=%2").arg(symlinks).arg(regular).toStdString());
            for (const Row& row : kRows) {
                SCOPED_TRACE(row.what);
                const QString shell = OpenAsTheShellDoes(row);
                ASSERT_FALSE(shell.startsWith(QLatin1Char('<'))) << shell.toStdString();

                QTemporaryDir scene;
                ASSERT_TRUE(BuildScene(scene.path(), row));
                const QMap<QString, QString> before = Snapshot(scene.path());
                const QString message = SaveAs(row, QDir(scene.path()).filePath(QLatin1String(row.save)));
                QMap<QString, QString> after = Snapshot(scene.path());

                if (shell.startsWith(QLatin1String("refused"))) {
                    const int error = shell.section(QLatin1Char(' '), 1).toInt();
                    const QString name = QStringLiteral("\"%1\"").arg(QFileInfo(QLatin1String(row.save)).fileName());
                    EXPECT_TRUE(message.contains(name)) << message.toStdString();
                    EXPECT_TRUE(message.contains(QString::fromStdString(std::generic_category().message(error))))
                        << "the shell's open was refused: " << shell.toStdString() << "\n"
                        << message.toStdString();
                    EXPECT_EQ(after, before) << "a refused save changed the scene";
                    continue;
                }
                EXPECT_EQ(message, QString()) << "the shell's open reaches " << shell.toStdString();
                const QString written = after.take(shell);
                EXPECT_TRUE(row.pdf ? written.contains(QStringLiteral(" %PDF"))
                                    : written.endsWith(QStringLiteral(" new\r\n")))
                    << shell.toStdString() << ": " << written.toStdString();
                if (before.contains(shell)) {
                    // The same owner, group and mode as before.
                    EXPECT_EQ(written.section(QLatin1Char(' '), 0, 1),
                              before.value(shell).section(QLatin1Char(' '), 0, 1));
                }
                QMap<QString, QString> others = before;
                others.remove(shell);
                EXPECT_EQ(after, others) << "another file or link changed, or a file was left beside "
                                         << shell.toStdString();
            }
        }
    }
}

TEST(SaveInASharedFolder, ALinkPlantedWhileTheSaveFollowsDanglingLinksIsRefusedToo) {
    // The name leads to no file when the save looks, and another user's
    // link takes the name just before the save follows it: with
    // fs.protected_symlinks on, the save refuses it as the kernel would
    // have, and makes no file where the link leads.
    if (!realfaults::IsRoot()) GTEST_SKIP() << "files of other users and the kernel's settings need root";
    ProtectionSettings settings;
    if (!settings.Set(1, 0)) GTEST_SKIP() << "fs.protected_symlinks cannot be written here";
    const Row row{"none", kRoot, {}, "shared/report.txt"};
    QTemporaryDir scene;
    ASSERT_TRUE(BuildScene(scene.path(), row));
    const QString path = QDir(scene.path()).filePath(QLatin1String(row.save));
    // The saving child takes the hook along.
    fw::testseam::OnSaveStep([&](fw::testseam::SaveStep step) {
        if (step != fw::testseam::SaveStep::FollowingDanglingLinks) return;
        const QByteArray link = QFile::encodeName(path);
        (void)::symlink("../rootnew.txt", link.constData());
        (void)::lchown(link.constData(), kNobody, kNobody);
    });
    const QString message = SaveAs(row, path);
    fw::testseam::OnSaveStep({});
    EXPECT_TRUE(message.contains(QStringLiteral("\"report.txt\" could not be saved: Permission denied")))
        << message.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(scene.path()).filePath(QStringLiteral("rootnew.txt"))));
}

}  // namespace
