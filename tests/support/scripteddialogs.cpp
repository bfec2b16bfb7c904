#include "scripteddialogs.h"

#include "folderitem.h"

#include <gtest/gtest.h>

namespace fwtest {

ScriptedDialogs::ScriptedDialogs()
    : previousDialogs_(fw::SetDialogService(this)), previousPrinter_(fw::SetPrinterDialogService(this)) {
    fw::_ForgetDialogFolder();
}

ScriptedDialogs::~ScriptedDialogs() {
    fw::_ForgetDialogFolder();
    fw::SetDialogService(previousDialogs_);
    fw::SetPrinterDialogService(previousPrinter_);
    EXPECT_EQ(PendingAnswers(), 0u) << "scripted dialog answers were left unused";
}

ScriptedDialogs& ScriptedDialogs::AnswerOpen(const QString& path) {
    open_.emplace_back(path);
    return *this;
}
ScriptedDialogs& ScriptedDialogs::CancelOpen() {
    open_.emplace_back(std::nullopt);
    return *this;
}
ScriptedDialogs& ScriptedDialogs::AnswerSave(const QString& path) {
    save_.emplace_back(path);
    return *this;
}
ScriptedDialogs& ScriptedDialogs::CancelSave() {
    save_.emplace_back(std::nullopt);
    return *this;
}
ScriptedDialogs& ScriptedDialogs::PrintToPdf(const QString& path) {
    print_.emplace_back(path);
    return *this;
}
ScriptedDialogs& ScriptedDialogs::CancelPrint() {
    print_.emplace_back(std::nullopt);
    return *this;
}

void ScriptedDialogs::ShowMessage(const QString& text) {
    messages_.append(text);
    if (onMessage) onMessage(text);
}

fw::FolderItemPtr ScriptedDialogs::GetOpenFolderItem(const QString& filter, const QString& startFolder) {
    requests_.push_back({Kind::Open, filter, QString(), startFolder});
    if (open_.empty()) {
        ADD_FAILURE() << "an open-file dialog opened without a scripted answer";
        return nullptr;
    }
    std::optional<QString> answer = open_.front();
    open_.pop_front();
    return answer ? std::make_shared<fw::FolderItem>(*answer) : nullptr;
}

fw::FolderItemPtr ScriptedDialogs::GetSaveFolderItem(const QString& filter, const QString& defaultName,
                                                      const QString& startFolder) {
    requests_.push_back({Kind::Save, filter, defaultName, startFolder});
    if (save_.empty()) {
        ADD_FAILURE() << "a save-file dialog opened without a scripted answer";
        return nullptr;
    }
    std::optional<QString> answer = save_.front();
    save_.pop_front();
    return answer ? std::make_shared<fw::FolderItem>(*answer) : nullptr;
}

std::unique_ptr<fw::Graphics> ScriptedDialogs::OpenPrinterDialog() {
    requests_.push_back({Kind::Print, QString(), QString(), QString()});
    if (print_.empty()) {
        ADD_FAILURE() << "a printer dialog opened without a scripted answer";
        return nullptr;
    }
    std::optional<QString> answer = print_.front();
    print_.pop_front();
    return answer ? fw::PdfGraphics(*answer) : nullptr;
}

}  // namespace fwtest
