// Saving into an existing file while another process changes it, or while
// the saving process is ended: the file written into is the file that was
// checked, a copy of the earlier text has its name only when it is whole,
// and the message says what happened. Also the files a save makes where the
// file system makes no files without a name.

#include "exceptions.h"
#include "realfaults.h"
#include "safefile.h"
#include "savetests.h"
#include "testfiles.h"  // PrintTo for QStrings
#include "testseam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <functional>
#include <optional>
#include <utility>

namespace {

using namespace savetests;
using fw::testseam::SaveStep;

// Every rename that must not replace fails with `error` while it lives, as
// on a file system that cannot rename that way (NFS, for one).
class RenamesWithoutReplacingFail {
public:
    explicit RenamesWithoutReplacingFail(int error) { fw::testseam::FailRenamesWithoutReplacing(error); }
    ~RenamesWithoutReplacingFail() { fw::testseam::FailRenamesWithoutReplacing(0); }
    RenamesWithoutReplacingFail(const RenamesWithoutReplacingFail&) = delete;
    RenamesWithoutReplacingFail& operator=(const RenamesWithoutReplacingFail&) = delete;
};

QStringList CopiesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.lumivar-copy-*")}, QDir::Files | QDir::Hidden);
}

// The text of a committed save, or the failure's message.
QString Commit(fw::SafeFileWriter& writer) {
    try {
        writer.Commit();
        return QString();
    } catch (const fw::IOException& e) {
        return e.Message();
    }
}

// Commits the save, doing `act` first where `step` is none, or at each
// time the commit reaches that step.
QString CommitActingAt(fw::SafeFileWriter& writer, std::optional<SaveStep> step, const std::function<void()>& act) {
    if (!step) {
        act();
        return Commit(writer);
    }
    const StepHook hook([&](SaveStep now) {
        if (now == *step) act();
    });
    return Commit(writer);
}

QByteArray Path(const QString& path) { return QFile::encodeName(path); }

// A time of last change long past, which any write into the file replaces.
constexpr time_t kLongAgo = 1000000000;

bool DateLongAgo(const QString& path) {
    const struct timespec times[2] = {{kLongAgo, 0}, {kLongAgo, 0}};
    return ::utimensat(AT_FDCWD, Path(path).constData(), times, 0) == 0;
}

// Whether the file at `path` (a link followed) was written since
// DateLongAgo, or cannot be looked at.
bool WrittenSince(const QString& path) {
    struct stat info {};
    return ::stat(Path(path).constData(), &info) != 0 || info.st_mtim.tv_sec != kLongAgo;
}

TEST(SaveIntoAFile, AFileSwappedDuringTheSaveIsNeitherWrittenThroughNorOver) {
    // The saver's file has a second name, so it is written into; so does
    // the other file of the saver's that another member of the folder
    // puts in its place.
    struct Case {
        const char* what;
        bool link;      // a symbolic link to the other file, or the other file itself
        bool atCommit;  // after the way was chosen, or before the commit
    };
    const Case cases[] = {
        {"a link, before the commit", true, false},
        {"a link, once writing into the file was chosen", true, true},
        {"another file, before the commit", false, false},
        {"another file, once writing into the file was chosen", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.txt"));
        const QString other = dir.filePath(QStringLiteral("other.txt"));
        WriteBytes(path, "earlier");
        WriteBytes(other, "the other file");
        ASSERT_TRUE(SecondLink(path, dir.filePath(QStringLiteral("results second"))));
        ASSERT_TRUE(SecondLink(other, dir.filePath(QStringLiteral("other second"))));
        ASSERT_TRUE(DateLongAgo(other));
        const auto swap = [&] {
            ASSERT_EQ(::unlink(Path(path).constData()), 0);
            if (c.link) {
                ASSERT_EQ(::symlink("other.txt", Path(path).constData()), 0);
            } else {
                ASSERT_TRUE(SecondLink(other, path));
            }
        };
        const QStringList entries = {"other second", "other.txt", "results second", "results.txt"};

        fw::SafeFileWriter writer(path);
        writer.Write("new text");
        const QString message =
            CommitActingAt(writer, c.atCommit ? std::optional(SaveStep::WriteIntoChosen) : std::nullopt, swap);
        EXPECT_TRUE(
            message.contains(QStringLiteral("\"results.txt\" could not be written: it changed during the save. "
                                            "Nothing was saved.")))
            << message.toStdString();
        EXPECT_EQ(ReadBytes(other), QByteArray("the other file")) << "the other file was written";
        EXPECT_FALSE(WrittenSince(other)) << "the other file was written, then put back";
        EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("results second"))), QByteArray("earlier"));
        EXPECT_EQ(QFileInfo(path).isSymLink(), c.link);
        EXPECT_EQ(Entries(dir.path()), entries) << "a copy or a new file was left";
    }
}

TEST(SaveIntoAFile, ANameSwappedForALinkToTheSameFileIsNotFollowed) {
    // Another process moves the file aside and leaves a link to it at its
    // name: the file is the one that was checked, but the name now is a
    // link, which a save neither follows nor replaces.
    struct Case {
        const char* what;
        bool secondName;  // the file has a second hard link, so it is written into
        bool atOpen;      // once writing into the file was chosen, or before the commit
    };
    const Case cases[] = {
        {"a file with one name, before the commit", false, false},
        {"a file with two names, before the commit", true, false},
        {"a file with two names, once writing into it was chosen", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.txt"));
        const QString aside = dir.filePath(QStringLiteral("aside.txt"));
        WriteBytes(path, "earlier");
        ASSERT_TRUE(DateLongAgo(path));
        QStringList entries = {"aside.txt", "results.txt"};
        if (c.secondName) {
            ASSERT_TRUE(SecondLink(path, dir.filePath(QStringLiteral("second"))));
            entries.append(QStringLiteral("second"));
        }
        bool swapped = false;
        const auto swap = [&] {
            swapped = ::rename(Path(path).constData(), Path(aside).constData()) == 0 &&
                      ::symlink("aside.txt", Path(path).constData()) == 0;
        };

        fw::SafeFileWriter writer(path);
        writer.Write("new text");
        const QString message =
            CommitActingAt(writer, c.atOpen ? std::optional(SaveStep::WriteIntoChosen) : std::nullopt, swap);
        ASSERT_TRUE(swapped);
        EXPECT_EQ(message, QStringLiteral("The file \"results.txt\" could not be written: it changed during the save. "
                                          "Nothing was saved."));
        EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link was replaced";
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), aside);
        EXPECT_EQ(ReadBytes(aside), QByteArray("earlier")) << "the file was written through the link";
        EXPECT_FALSE(WrittenSince(aside)) << "the file was written through the link, then put back";
        EXPECT_EQ(Entries(dir.path()), entries) << "a copy or a new file was left";
    }
}

TEST(SaveIntoAFile, AFileChangedMeanwhileIsSaidToHaveChanged) {
    // Another program changes the file (it has a second name, so it is
    // written into) at the `count`th time the save reaches `step`. The
    // save either holds the whole new text, or gives the file its earlier
    // text back and says that it changed; never a gap of zeros with
    // success.
    const auto cutTo = [](qsizetype bytes) {
        return [bytes](const QByteArray& p) { return ::truncate(p.constData(), bytes) == 0; };
    };
    const auto cutInHalf = [](const QByteArray& p) {
        struct stat info {};
        return ::stat(p.constData(), &info) == 0 && ::truncate(p.constData(), info.st_size / 2) == 0;
    };
    struct Case {
        const char* what;
        SaveStep step;
        int count;
        std::function<bool(const QByteArray&)> change;
        const char* outcome;      // after "it changed during the save. "; none: saved
        qsizetype kept = 200000;  // what the file holds then of its earlier text
    };
    const Case cases[] = {
        {"shortened while its earlier text is copied aside", SaveStep::CopyingAside, 1, cutTo(1000),
         "The earlier file was left as it was.", 1000},
        {"removed once writing into it was chosen", SaveStep::WriteIntoChosen, 1,
         [](const QByteArray& p) { return ::unlink(p.constData()) == 0; }, "Nothing was saved."},
        {"emptied once the first block of the new text is written", SaveStep::WroteBlock, 1, cutTo(0),
         "The earlier file was left as it was."},
        {"emptied once a middle block of the new text is written", SaveStep::WroteBlock, 3, cutTo(0),
         "The earlier file was left as it was."},
        // Only text still to come is cut away: the blocks after it write it.
        {"cut in half once the first block of the new text is written", SaveStep::WroteBlock, 1, cutInHalf, nullptr},
        {"cut in half once a middle block of the new text is written", SaveStep::WroteBlock, 3, cutInHalf,
         "The earlier file was left as it was."},
    };
    const QByteArray earlier(200000, 'e');
    const QString text = Report(300000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.txt"));
        const QString second = dir.filePath(QStringLiteral("second"));
        WriteBytes(path, earlier);
        ASSERT_TRUE(SecondLink(path, second));
        bool changed = false;
        int seen = 0;
        const StepHook hook([&](SaveStep step) {
            if (step == c.step && ++seen == c.count) changed = c.change(Path(path));
        });
        const QString message = Save(path, text);
        ASSERT_TRUE(changed);
        if (c.outcome == nullptr) {
            EXPECT_EQ(message, QString());
            EXPECT_TRUE(ReadBytes(second) == text.toUtf8() + "\r\n") << "the new text did not arrive whole";
        } else {
            EXPECT_EQ(message,
                      QStringLiteral("The file \"results.txt\" could not be written: it changed during the save. ") +
                          QLatin1String(c.outcome));
            EXPECT_TRUE(ReadBytes(second) == earlier.left(c.kept)) << "the earlier text was not put back";
        }
        EXPECT_EQ(CopiesIn(dir.path()), QStringList()) << "a copy was left";
    }
}

TEST(SaveTarget, AFileMadeWhileTheSaveLooksIsLookedAtAgain) {
    // The name leads to no file when the save looks; a file appears there
    // before the save follows the way to it. The save looks again and
    // saves that file, as the kernel finds it now.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.txt"));
    ASSERT_EQ(::symlink("made.txt", Path(path).constData()), 0);
    bool made = false;
    const StepHook hook([&](SaveStep step) {
        if (step != SaveStep::FollowingDanglingLinks || made) return;
        made = true;
        WriteBytes(dir.filePath(QStringLiteral("made.txt")), "made meanwhile");
    });
    EXPECT_EQ(Save(path, QStringLiteral("new")), QString());
    ASSERT_TRUE(made);
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("made.txt"))), QByteArray("new\r\n"));
    EXPECT_EQ(Entries(dir.path()), (QStringList{"made.txt", "results.txt"}));
}

TEST(SaveIntoAFile, AKillWhileTheEarlierTextIsCopiedAsideLeavesOnlyWholeCopies) {
    // 16 blocks of 64 KiB and a few bytes: 17 blocks are copied.
    QByteArray earlier(16 * 64 * 1024 + 5, Qt::Uninitialized);
    for (qsizetype i = 0; i < earlier.size(); ++i) earlier[i] = static_cast<char>('a' + i % 23);
    struct Moment {
        const char* what;
        SaveStep step;
        int count;
        bool named;  // the copy has its name by then
    };
    const Moment moments[] = {
        {"the first block copied", SaveStep::CopiedBlock, 1, false},
        {"half of it copied", SaveStep::CopiedBlock, 8, false},
        {"all of it copied, not yet synced", SaveStep::CopiedBlock, 17, false},
        {"the copy named", SaveStep::CopyKept, 1, true},
        {"part of the new text written", SaveStep::WroteBlock, 4, true},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.txt"));
        WriteBytes(path, earlier);
        ASSERT_TRUE(SecondLink(path, dir.filePath(QStringLiteral("second"))));
        const realfaults::ChildResult child = realfaults::RunInChild([] { return true; },
                                                                     [&] {
                                                                         int seen = 0;
                                                                         const StepHook hook([&](SaveStep step) {
                                                                             if (step == m.step && ++seen == m.count) {
                                                                                 ::raise(SIGKILL);
                                                                             }
                                                                         });
                                                                         return Save(path, Report(600000));
                                                                     });
        ASSERT_EQ(child.exitCode, 128 + SIGKILL) << child.text.toStdString();
        const QStringList copies = CopiesIn(dir.path());
        for (const QString& copy : copies) {
            EXPECT_TRUE(ReadBytes(dir.filePath(copy)) == earlier) << copy.toStdString() << " is not a whole copy";
        }
        const bool changed = ReadBytes(path) != earlier;
        if (changed) {
            EXPECT_EQ(copies.size(), 1) << "the file changed and no whole copy is left";
        }
        EXPECT_EQ(copies.size(), m.named ? 1 : 0);
        QStringList expected = QStringList{"results.txt", "second"} + copies;
        expected.sort();
        EXPECT_EQ(Entries(dir.path()), expected) << "an unfinished file was left";
    }
}

TEST(SaveWithoutNamelessFiles, TheNewFileIsPrivateUntilItTakesThePlaceAndTheUmaskStays) {
    struct Case {
        const char* what;
        bool earlier;              // a file is there when the save begins
        bool removed;              // and is removed before the commit
        const char* expectedText;  // the new file's mode meanwhile, then the saved file's mode, then the umask
    };
    const Case cases[] = {
        {"over an earlier file", true, false, "600 604 27"},
        {"a new file", false, false, "640 640 27"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.txt"));
        if (c.earlier) {
            WriteBytes(path, "earlier");
            ASSERT_EQ(::chmod(Path(path).constData(), 0604), 0);
        }
        // In a child, whose umask the test's own does not share.
        const realfaults::ChildResult child = realfaults::RunInChild(
            [] { return true; },
            [&] {
                const NoNamelessFiles noNameless;
                ::umask(027);
                fw::SafeFileWriter writer(path);
                writer.Write("new");
                const QStringList hidden =
                    QDir(dir.path()).entryList({QStringLiteral(".lumivar-*")}, QDir::Hidden | QDir::Files);
                if (hidden.size() != 1) return QStringLiteral("no named new file: ") + hidden.join(QLatin1Char(' '));
                const mode_t meanwhile = ModeOf(dir.filePath(hidden.first())) & 07777;
                if (c.removed) ::unlink(Path(path).constData());
                QString message = Commit(writer);
                if (!message.isEmpty()) return message;
                const mode_t umask = ::umask(0);
                return QStringLiteral("%1 %2 %3").arg(meanwhile, 0, 8).arg(ModeOf(path) & 07777, 0, 8).arg(umask, 0, 8);
            });
        ASSERT_EQ(child.exitCode, 0);
        EXPECT_EQ(child.text, QLatin1String(c.expectedText));
        EXPECT_EQ(ReadBytes(path), QByteArray("new"));
        EXPECT_EQ(Entries(dir.path()), QStringList{"results.txt"});
    }
}

TEST(SaveWithoutNamelessFiles, ANewFileTakesItsNameOnlyWhereItIsFree) {
    // The named new file is renamed to a name that was free, never over a
    // file made there meanwhile. Where the file system cannot rename
    // without replacing, the new file gets the name as a second hard link
    // and loses its own.
    struct Case {
        const char* what;
        int renameError;  // what a rename without replacing fails with; 0: it works
        bool madeMeanwhile;
    };
    const Case cases[] = {
        {"a free name", 0, false},
        {"a file made at the name just before the rename", 0, true},
        {"a free name, the rename refused (EINVAL)", EINVAL, false},
        {"a file made at the name, the rename refused (EINVAL)", EINVAL, true},
        {"a free name, the rename refused (EOPNOTSUPP)", EOPNOTSUPP, false},
        {"a file made at the name, the rename refused (EOPNOTSUPP)", EOPNOTSUPP, true},
        {"a free name, no such rename at all (ENOSYS)", ENOSYS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.txt"));
        const NoNamelessFiles noNameless;
        const RenamesWithoutReplacingFail renames(c.renameError);
        bool made = false;
        const StepHook hook([&](SaveStep step) {
            if (step != SaveStep::RenamingToAFreeName || !c.madeMeanwhile || made) return;
            made = true;
            WriteBytes(path, "made meanwhile");
        });
        const QString message = Save(path, QStringLiteral("new"));
        EXPECT_EQ(made, c.madeMeanwhile);
        if (c.madeMeanwhile) {
            EXPECT_EQ(message, QStringLiteral("The file \"results.txt\" could not be written: it changed during the "
                                              "save. Nothing was saved."));
            EXPECT_EQ(ReadBytes(path), QByteArray("made meanwhile")) << "the file made meanwhile was replaced";
        } else {
            EXPECT_EQ(message, QString());
            EXPECT_EQ(ReadBytes(path), QByteArray("new\r\n"));
        }
        EXPECT_EQ(Entries(dir.path()), QStringList{"results.txt"}) << "the new file's own name was left";
    }
}

TEST(SaveWithoutNamelessFiles, ANewFileShortenedBeforeTheCommitSaysWhatReachedTheDisk) {
    // Another process cuts the named new file short before the save puts
    // it in place.
    struct Case {
        const char* what;
        bool earlier;
        const char* outcome;
    };
    const Case cases[] = {
        {"over an earlier file", true, "The earlier file was left as it was."},
        {"a new file", false, "Nothing was saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.txt"));
        if (c.earlier) WriteBytes(path, "earlier");
        const NoNamelessFiles noNameless;
        fw::SafeFileWriter writer(path);
        writer.Write(QByteArray(5000, 'n'));
        const QStringList hidden =
            QDir(dir.path()).entryList({QStringLiteral(".lumivar-*")}, QDir::Hidden | QDir::Files);
        ASSERT_EQ(hidden.size(), 1) << "no named new file";
        ASSERT_EQ(::truncate(Path(dir.filePath(hidden.first())).constData(), 1200), 0);
        EXPECT_EQ(Commit(writer),
                  QStringLiteral("The file \"results.txt\" could not be written: only 1200 of its 5000 bytes reached "
                                 "the disk. ") +
                      QLatin1String(c.outcome));
        if (c.earlier) {
            EXPECT_EQ(ReadBytes(path), QByteArray("earlier"));
            EXPECT_EQ(Entries(dir.path()), QStringList{"results.txt"});
        } else {
            EXPECT_EQ(Entries(dir.path()), QStringList());
        }
    }
}

TEST(SaveWithoutNamelessFiles, AFileWrittenIntoHasItsCopyNamedOnlyWhenWhole) {
    const NoNamelessFiles noNameless;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.txt"));
    WriteBytes(path, "earlier");
    ASSERT_TRUE(SecondLink(path, dir.filePath(QStringLiteral("second"))));
    // Until it is whole the copy has a hidden name of its own.
    QStringList whileCopying;
    const StepHook hook([&](SaveStep step) {
        if (step == SaveStep::CopiedBlock) whileCopying = Entries(dir.path());
    });
    EXPECT_EQ(Save(path, QStringLiteral("new")), QString());
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("second"))), QByteArray("new\r\n"));
    EXPECT_EQ(Entries(dir.path()), (QStringList{"results.txt", "second"}));
    // Beside the file and its second name: the new text and the copy, each
    // under a hidden name of its own.
    whileCopying.removeAll(QStringLiteral("results.txt"));
    whileCopying.removeAll(QStringLiteral("second"));
    ASSERT_EQ(whileCopying.size(), 2) << whileCopying.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : whileCopying) {
        EXPECT_TRUE(name.startsWith(QLatin1String(".lumivar-")) && !name.contains(QLatin1String("copy")))
            << name.toStdString();
    }

    // A failure that cannot be put back leaves the copy, whole and private.
    fw::testseam::InjectWriteIntoFault(fw::testseam::WriteIntoFault::WriteAndPutBack);
    EXPECT_FALSE(Save(path, Report(20000)).isEmpty());
    const QStringList copies = CopiesIn(dir.path());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(ReadBytes(dir.filePath(copies.first())), QByteArray("new\r\n"));
    EXPECT_EQ(ModeOf(dir.filePath(copies.first())) & 07777, 0600u);
    EXPECT_EQ(Entries(dir.path()).size(), 3) << "an unfinished copy was left";
}

TEST(SaveTarget, AFileRemovedDuringTheSaveIsNotMadeAnew) {
    // Another program removes the file, or moves it to another name, while
    // the save runs: nothing is made at the name, and a file that still has
    // a name keeps its earlier text.
    struct Case {
        const char* what;
        bool secondName;               // a second hard link: the file is written into
        bool nameless;                 // the file system makes files without a name
        std::optional<SaveStep> step;  // where it goes; none: just before the commit
        const char* movedTo;           // moved to this name; none: removed
    };
    const Case cases[] = {
        {"its owner's private file, removed before the commit", false, true, std::nullopt, nullptr},
        {"the same where no file without a name can be made", false, false, std::nullopt, nullptr},
        {"its owner's private file, moved aside before the commit", false, true, std::nullopt, "moved.txt"},
        {"a file written into, removed once its copy is kept", true, true, SaveStep::CopyKept, nullptr},
        {"a file written into, removed while the new text is written", true, true, SaveStep::WroteBlock, nullptr},
        {"a file written into, moved aside while the new text is written", true, true, SaveStep::WroteBlock,
         "moved.txt"},
    };
    const QByteArray earlier(200000, 'e');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.txt"));
        WriteBytes(path, earlier);
        ASSERT_EQ(::chmod(Path(path).constData(), 0600), 0);
        QStringList left;
        if (c.secondName) {
            ASSERT_TRUE(SecondLink(path, dir.filePath(QStringLiteral("second"))));
            left << QStringLiteral("second");
        }
        if (c.movedTo != nullptr) left << QLatin1String(c.movedTo);
        left.sort();
        bool gone = false;
        const auto remove = [&] {
            if (gone) return;
            gone = c.movedTo == nullptr
                       ? ::unlink(Path(path).constData()) == 0
                       : ::rename(Path(path).constData(), Path(dir.filePath(QLatin1String(c.movedTo)))) == 0;
        };
        std::optional<NoNamelessFiles> noNameless;
        if (!c.nameless) noNameless.emplace();

        fw::SafeFileWriter writer(path);
        writer.Write(Report(300000).toUtf8());
        const QString message = CommitActingAt(writer, c.step, remove);
        ASSERT_TRUE(gone);
        EXPECT_EQ(message, QStringLiteral("The file \"results.txt\" could not be written: it changed during the save. "
                                          "Nothing was saved."));
        EXPECT_FALSE(QFileInfo::exists(path)) << "the file was made anew";
        EXPECT_EQ(Entries(dir.path()), left) << "a new file or a copy was left";
        for (const QString& name : left) {
            EXPECT_TRUE(ReadBytes(dir.filePath(name)) == earlier) << name.toStdString() << " lost its earlier text";
            EXPECT_EQ(ModeOf(dir.filePath(name)) & 07777, 0600u);
        }
    }
}

TEST(SaveIntoAFile, TheWholeTextArrivesWhateverItsLength) {
    // A file with a second hard link is written into, by root too. A text
    // one byte longer than a copied block must arrive to its last byte; the
    // reservation has already grown the file, so a byte not copied would
    // stay a NUL.
    struct Case {
        const char* what;
        qsizetype earlier;  // the earlier file's length
        qsizetype text;     // the new text's length
    };
    const Case cases[] = {
        {"one block and a byte over a shorter file", 7, 65537},
        {"one block and a byte over a longer file", 200000, 65537},
        {"an empty text", 5000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.txt"));
        const QString second = dir.filePath(QStringLiteral("second"));
        WriteBytes(path, QByteArray(c.earlier, 'e'));
        ASSERT_TRUE(SecondLink(path, second));
        QByteArray text(c.text, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 23);
        if (!text.isEmpty()) text.back() = 'Z';
        fw::SafeFileWriter writer(path);
        writer.Write(text);
        EXPECT_EQ(Commit(writer), QString());
        const QByteArray saved = ReadBytes(second);
        EXPECT_EQ(saved.size(), text.size());
        EXPECT_TRUE(saved == text) << "the text saved differs, last byte "
                                   << (saved.isEmpty() ? -1 : int{static_cast<unsigned char>(saved.back())});
        EXPECT_EQ(Entries(dir.path()), (QStringList{"results.txt", "second"}));
    }
}

}  // namespace
