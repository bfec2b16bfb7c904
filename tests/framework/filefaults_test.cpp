// Saving and reading meet the failures of a real system: a full disk, a
// file-size limit, a folder without write permission, targets that are not
// regular files. Every case checks the message's reason and that nothing the
// user had was lost.

#include "exceptions.h"
#include "realfaults.h"
#include "safefile.h"
#include "testfiles.h"  // PrintTo for QStrings
#include "textstream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>

namespace {

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<cannot be read>";
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A report-like text of about `size` bytes in lines of 91 characters.
QString Report(qsizetype size) {
    QString text;
    for (int line = 0; text.size() < size; ++line) {
        text += QStringLiteral("%1").arg(line, 8) + QString(81, QLatin1Char('.')) + QStringLiteral("\r\n");
    }
    return text;
}

// Saves `text` as the program does; the failure's message, or "" on success.
QString Save(const QString& path, const QString& text) {
    try {
        auto stream = fw::TextOutputStream::Create(std::make_shared<fw::FolderItem>(path));
        stream->WriteLine(text);
        stream->Close();
        return QString();
    } catch (const fw::IOException& e) {
        return e.Message();
    }
}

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

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

mode_t ModeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode;
}

// ------------------------------------------------------------ full disk

struct FullDiskCase {
    const char* what;
    qsizetype earlier;  // size of the earlier file; 0: none
    qsizetype report;   // size of the text saved
    qint64 free;        // bytes free on the disk
};

const FullDiskCase kFullDiskCases[] = {
    {"a small report over a smaller file, 4 KB free", 3000, 7000, 4096},
    {"a small report, no space free", 3000, 7000, 0},
    {"a report larger than any write buffer, 4 KB free", 3000, 40000, 4096},
    {"a new file, 4 KB free", 0, 7000, 4096},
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
        disk.LeaveFree(c.free);
        ASSERT_LE(disk.FreeBytes(), c.free);

        const QString message = Save(path, Report(c.report));
        EXPECT_TRUE(message.contains(QStringLiteral("\"results.txt\""))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("No space left on device"))) << message.toStdString();
        if (c.earlier > 0) {
            EXPECT_TRUE(ReadBytes(path) == earlier) << "the earlier file changed";
            EXPECT_EQ(Entries(disk.Root()), (QStringList{"filler", "results.txt"})) << "no temporary file left";
        } else {
            EXPECT_EQ(Entries(disk.Root()), QStringList{"filler"});
        }
    }
}

TEST(SaveOnAFullDisk, AFileSizeLimitFailsTheSameWay) {
    // What a user without root meets on a quota or a full disk: the write
    // past the limit fails (EFBIG here) and the earlier file stays.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.txt"));
    const QByteArray earlier(3000, 'e');
    for (const qsizetype report : {qsizetype{7000}, qsizetype{40000}}) {
        SCOPED_TRACE(report);
        WriteBytes(path, earlier);
        const realfaults::ChildResult child = realfaults::RunInChild([] { return realfaults::LimitFileSize(4096); },
                                                                     [&] { return Save(path, Report(report)); });
        ASSERT_EQ(child.exitCode, 0);
        EXPECT_TRUE(child.text.contains(QStringLiteral("\"results.txt\""))) << child.text.toStdString();
        EXPECT_TRUE(child.text.contains(QStringLiteral("File too large"))) << child.text.toStdString();
        EXPECT_TRUE(ReadBytes(path) == earlier) << "the earlier file changed";
        EXPECT_EQ(Entries(dir.path()), QStringList{"results.txt"});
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

TEST(SaveTarget, WithoutRightsToTheFolderOrTheFileNothingIsLost) {
    // Run as a user without root's rights, who may write the file but not
    // add files to its folder, and may not write a read-only file.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString writable = QDir(folder).filePath(QStringLiteral("writable.txt"));
    const QString readOnly = dir.filePath(QStringLiteral("readonly.txt"));
    WriteBytes(writable, "earlier");
    WriteBytes(readOnly, "earlier");
    const QByteArray root = QFile::encodeName(dir.path());
    ASSERT_EQ(::chmod(root.constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    if (realfaults::IsRoot()) {
        ASSERT_EQ(::chown(QFile::encodeName(writable).constData(), realfaults::kNobody, realfaults::kNobody), 0);
        ASSERT_EQ(::chown(QFile::encodeName(readOnly).constData(), realfaults::kNobody, realfaults::kNobody), 0);
        ASSERT_EQ(::chown(root.constData(), 0, 0), 0);
    }

    struct Case {
        QString path;
        QString reason;
    };
    const Case cases[] = {
        {writable, QStringLiteral("the folder \"%1\" does not allow new files").arg(QDir::toNativeSeparators(folder))},
        {readOnly, QStringLiteral("Permission denied")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const realfaults::ChildResult child =
            realfaults::RunInChild(realfaults::DropRights, [&] { return Save(c.path, QStringLiteral("new")); });
        if (child.exitCode == 77) break;  // the rights of another user cannot be taken here
        ASSERT_EQ(child.exitCode, 0);
        EXPECT_TRUE(child.text.contains(QStringLiteral("\"%1\"").arg(QFileInfo(c.path).fileName())))
            << child.text.toStdString();
        EXPECT_TRUE(child.text.contains(c.reason)) << child.text.toStdString();
        EXPECT_EQ(ReadBytes(c.path), QByteArray("earlier"));
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);  // lets the folder be removed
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
