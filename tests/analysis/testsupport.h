#pragma once

// Stand-ins for the window and the dialogs, so that analysis runs can be
// driven and observed without a display.

#include "analysisrun.h"
#include "dialogservice.h"
#include "filetypes1.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Lets test failures show texts as UTF-8.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace testsupport {

inline void EnsureFileTypes() {
    static const bool done = [] {
        FileTypes1::_Initialize();
        return true;
    }();
    (void)done;
}

// Answers the dialogs from a script and records what they were asked.
class ScriptedDialogs : public fw::DialogService {
public:
    ScriptedDialogs() { previous_ = fw::SetDialogService(this); }
    ~ScriptedDialogs() override { fw::SetDialogService(previous_); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // The next open dialog chooses this path; nullopt cancels it.
    void AnswerOpen(std::optional<QString> path) { openAnswers_.push_back(std::move(path)); }

    void ShowMessage(const QString& text) override { messages.push_back(text); }
    fw::FolderItemPtr GetOpenFolderItem(const QString& filter, const QString&) override {
        openFilters.push_back(filter);
        if (openAnswers_.empty()) {
            ADD_FAILURE() << "unexpected open-file dialog";
            return nullptr;
        }
        auto answer = openAnswers_.front();
        openAnswers_.pop_front();
        return answer ? std::make_shared<fw::FolderItem>(*answer) : nullptr;
    }
    fw::FolderItemPtr GetSaveFolderItem(const QString&, const QString&, const QString&) override {
        ADD_FAILURE() << "unexpected save dialog";
        return nullptr;
    }

    QStringList messages;
    QStringList openFilters;

private:
    fw::DialogService* previous_ = nullptr;
    std::deque<std::optional<QString>> openAnswers_;
};

// Plays the main window: a count field, a results area that only grows, and
// the three buttons whose states the run sets.
class RecordingHost : public analysis::AnalysisHost {
public:
    explicit RecordingHost(QString count = QString()) : count(std::move(count)) {}

    QString CountText() override { return count; }
    void FocusCount() override { ++focusCount; }
    void AppendResult(const QString& piece) override {
        pieces << piece;
        results += piece;
    }
    void SetSaveEnabled(bool enabled) override { SetButton(save, "save", enabled); }
    void SetPrintEnabled(bool enabled) override { SetButton(print, "print", enabled); }
    void SetClearEnabled(bool enabled) override { SetButton(clear, "clear", enabled); }

    QString count;
    QString results;
    QStringList pieces;
    int focusCount = 0;
    std::optional<bool> save, print, clear;  // nullopt: never touched
    std::vector<std::string> buttonCalls;    // in call order, e.g. "save=0"

private:
    void SetButton(std::optional<bool>& button, const char* name, bool enabled) {
        button = enabled;
        buttonCalls.push_back(std::string(name) + (enabled ? "=1" : "=0"));
    }
};

// A folder for the files a test writes, removed with everything in it.
class TempFolder {
public:
    TempFolder() { EXPECT_TRUE(dir_.isValid()); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) const {
        const QString path = Path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QStringList Entries() const {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir dir_;
};

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

inline QString DataPath(const char* name) { return QStringLiteral(LUMIVAR_ANALYSIS_TEST_DATA "/") + QLatin1String(name); }

}  // namespace testsupport
