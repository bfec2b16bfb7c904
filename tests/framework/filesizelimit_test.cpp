// A save under a file-size limit (ulimit -f), in a process that runs the
// framework's runtime as the program does. The child below leaves SIGXFSZ as
// it inherits it: only the runtime's own handling keeps it alive.

#include "exceptions.h"
#include "realfaults.h"
#include "safefile.h"
#include "testfiles.h"  // PrintTo for QStrings

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {

TEST(SaveUnderAFileSizeLimit, TheProgramLivesAndKeepsTheEarlierFile) {
    // Both ways a save takes: a file of the saver's own is replaced; one the
    // saver may write but add no file beside is written into, by a user
    // without root's rights who keeps the earlier text in a temporary folder.
    for (const bool writtenInto : {false, true}) {
        SCOPED_TRACE(writtenInto ? "written into" : "replaced");
        if (writtenInto && !realfaults::IsRoot()) GTEST_SKIP() << "a file of another user needs root to be made";
        QTemporaryDir dir;
        QTemporaryDir spare;
        const QString path = dir.filePath(QStringLiteral("results.txt"));
        const QByteArray earlier(3000, 'e');
        // A little and far past the limit.
        for (const qsizetype report : {qsizetype{7000}, qsizetype{400000}}) {
            SCOPED_TRACE(report);
            {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(file.write(earlier), earlier.size());
            }
            if (writtenInto) {
                ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), realfaults::kNobody, realfaults::kNobody), 0);
                ASSERT_EQ(
                    ::chown(QFile::encodeName(spare.path()).constData(), realfaults::kNobody, realfaults::kNobody), 0);
            }
            const realfaults::ChildResult child = realfaults::RunInChild(
                [&] {
                    return realfaults::LimitFileSize(4096) &&
                           (!writtenInto || (::setenv("TMPDIR", QFile::encodeName(spare.path()).constData(), 1) == 0 &&
                                             realfaults::DropRights()));
                },
                [&] {
                    try {
                        fw::WriteWholeFile(path, QByteArray(report, 'r'));
                        return QString();
                    } catch (const fw::IOException& e) {
                        return e.Message();
                    }
                });
            ASSERT_NE(child.exitCode, 128 + SIGXFSZ) << "the file-size signal ended the process";
            ASSERT_EQ(child.exitCode, 0);
            EXPECT_TRUE(child.text.contains(QStringLiteral("\"results.txt\""))) << child.text.toStdString();
            EXPECT_TRUE(child.text.contains(QStringLiteral("File too large"))) << child.text.toStdString();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.readAll() == earlier) << "the earlier file changed";
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"results.txt"})
                << "no temporary file left";
            EXPECT_EQ(QDir(spare.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no copy left";
        }
    }
}

}  // namespace
