#pragma once

// Helpers of the tests of saving: files written and read back, a save as
// the program makes it, a folder's entries, the system's ACL and attribute
// tools, children with the rights of another user, a hook at the steps of
// a save, and saves without nameless files. Qt Core only.

#include "exceptions.h"
#include "realfaults.h"
#include "testseam.h"
#include "textstream.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace savetests {

constexpr uid_t kDaemon = 1;  // the system's "daemon" user and group

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<cannot be read>";
    return file.readAll();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A report-like text of about `size` bytes in lines of 91 characters.
inline QString Report(qsizetype size) {
    QString text;
    for (int line = 0; text.size() < size; ++line) {
        text += QStringLiteral("%1").arg(line, 8) + QString(81, QLatin1Char('.')) + QStringLiteral("\r\n");
    }
    return text;
}

// Saves `text` as the program does; the failure's message, or "" on success.
inline QString Save(const QString& path, const QString& text) {
    try {
        auto stream = fw::TextOutputStream::Create(std::make_shared<fw::FolderItem>(path));
        stream->WriteLine(text);
        stream->Close();
        return QString();
    } catch (const fw::IOException& e) {
        return e.Message();
    }
}

inline QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

inline mode_t ModeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode;
}

inline bool Chown(const QString& path, uid_t owner, gid_t group) {
    return ::chown(QFile::encodeName(path).constData(), owner, group) == 0;
}

// Makes `second` another hard link of `path`: a file with two names is
// written into, by root too.
inline bool SecondLink(const QString& path, const QString& second) {
    return ::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0;
}

// Runs a command of the system's ACL or attribute tools; its output, or
// nothing when it is missing or fails.
inline std::optional<QString> Tool(const QString& program, const QStringList& arguments) {
    if (QStandardPaths::findExecutable(program).isEmpty()) return std::nullopt;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// For RunInChild: gives the child its own temporary folder, where a save
// keeps what it must keep outside a folder that takes no new files.
inline std::function<bool()> AsNobodyWithTempFolder(const QString& tempFolder) {
    return [tempFolder] {
        return ::setenv("TMPDIR", QFile::encodeName(tempFolder).constData(), 1) == 0 && realfaults::DropRights();
    };
}

// Calls `hook` at each step of the saves made while it lives.
class StepHook {
public:
    explicit StepHook(std::function<void(fw::testseam::SaveStep)> hook) { fw::testseam::OnSaveStep(std::move(hook)); }
    ~StepHook() { fw::testseam::OnSaveStep({}); }
    StepHook(const StepHook&) = delete;
    StepHook& operator=(const StepHook&) = delete;
};

// No file without a name can be made while it lives, as on a file system
// without O_TMPFILE.
class NoNamelessFiles {
public:
    NoNamelessFiles() { fw::testseam::RefuseNamelessFiles(true); }
    ~NoNamelessFiles() { fw::testseam::RefuseNamelessFiles(false); }
    NoNamelessFiles(const NoNamelessFiles&) = delete;
    NoNamelessFiles& operator=(const NoNamelessFiles&) = delete;
};

}  // namespace savetests
