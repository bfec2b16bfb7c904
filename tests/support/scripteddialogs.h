#pragma once

// A scripted stand-in for every dialog of the framework: messages, the
// open-file and save-file dialogs, and the printer dialog.
//
//     fwtest::ScriptedDialogs dialogs;            // installs itself
//     dialogs.AnswerOpen("/tmp/loadings.txt");    // next open dialog picks this
//     dialogs.CancelSave();                       // next save dialog is cancelled
//     dialogs.PrintToPdf("/tmp/out.pdf");         // next printer dialog prints to PDF
//     ... drive the window ...
//     EXPECT_EQ(dialogs.Messages(), QStringList{"Number of variables must be 3-999"});
//
// Answers of each kind are used in the order they were given. A dialog that
// opens without a scripted answer is a test failure and is treated as
// cancelled; answers left unused when the stand-in is destroyed are reported
// as failures too. The destructor restores the services installed before.
//
// The stand-in also makes the framework forget the folder that its file
// dialogs remember, when it is installed and again when it goes, so that
// every test's first dialog starts as the program's first one does.

#include "dialogservice.h"
#include "printing.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace fwtest {

class ScriptedDialogs : public fw::DialogService, public fw::PrinterDialogService {
public:
    enum class Kind { Open, Save, Print };
    // What a dialog was asked with.
    struct Request {
        Kind kind;
        QString filter;       // open and save
        QString defaultName;  // save
        QString startFolder;  // open and save: the folder the dialog was to show first
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    ScriptedDialogs& AnswerOpen(const QString& path);
    ScriptedDialogs& CancelOpen();
    ScriptedDialogs& AnswerSave(const QString& path);
    ScriptedDialogs& CancelSave();
    // The next printer dialog answers with a printer that writes this PDF file.
    ScriptedDialogs& PrintToPdf(const QString& path);
    ScriptedDialogs& CancelPrint();

    // Every message shown, in order.
    const QStringList& Messages() const { return messages_; }
    QString LastMessage() const { return messages_.isEmpty() ? QString() : messages_.last(); }
    void ClearMessages() { messages_.clear(); }
    // Every file or printer dialog opened, in order.
    const std::vector<Request>& Requests() const { return requests_; }
    // Scripted answers not used yet.
    std::size_t PendingAnswers() const { return open_.size() + save_.size() + print_.size(); }
    // Runs while a message is "on screen" (inside the modal moment).
    std::function<void(const QString&)> onMessage;

    // fw::DialogService
    void ShowMessage(const QString& text) override;
    fw::FolderItemPtr GetOpenFolderItem(const QString& filter, const QString& startFolder) override;
    fw::FolderItemPtr GetSaveFolderItem(const QString& filter, const QString& defaultName,
                                        const QString& startFolder) override;
    // fw::PrinterDialogService
    std::unique_ptr<fw::Graphics> OpenPrinterDialog() override;

private:
    std::deque<std::optional<QString>> open_, save_, print_;  // nullopt = cancel
    QStringList messages_;
    std::vector<Request> requests_;
    fw::DialogService* previousDialogs_;
    fw::PrinterDialogService* previousPrinter_;
};

}  // namespace fwtest
