#pragma once

// A scripted stand-in for every dialog of the framework: messages, the
// open-file and save-file dialogs, and the printer dialog.
//
//     fwtest::ScriptedDialogs dialogs;            // installs itself
//     dialogs.AnswerOpen("/tmp/loadings.txt");    // next open dialog picks this
//     dialogs.CancelSave();                       // next save dialog is cancelled
//     dialogs.PrintToPdf("/tmp/out.pdf");         // next printer dialog prints to PDF
//     dialogs.PrintToPrinter("office");           // ... or to this printer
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

#include <QPageSize>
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
        QString jobTitle;     // print
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    ScriptedDialogs& AnswerOpen(const QString& path);
    ScriptedDialogs& CancelOpen();
    ScriptedDialogs& AnswerSave(const QString& path);
    ScriptedDialogs& CancelSave();
    // The next printer dialog answers as Qt's does when the user picks "Print
    // to File (PDF)" with this file and paper, leaving every other choice as the
    // dialog offers it (its default margins among them).
    ScriptedDialogs& PrintToPdf(const QString& path, QPageSize::PageSizeId paper = QPageSize::A4);
    // The next printer dialog answers with the printer of this name, the other
    // choices as the dialog offers them. Whether the printer exists is the
    // print system's to say when the job starts.
    ScriptedDialogs& PrintToPrinter(const QString& printerName);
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
    std::unique_ptr<fw::Graphics> OpenPrinterDialog(const QString& jobTitle) override;

private:
    struct PrintAnswer {
        QString pdf;  // a PDF file, or
        QPageSize::PageSizeId paper;
        QString printer;  // a printer
    };
    std::deque<std::optional<QString>> open_, save_;  // nullopt = cancel
    std::deque<std::optional<PrintAnswer>> print_;
    QStringList messages_;
    std::vector<Request> requests_;
    fw::DialogService* previousDialogs_;
    fw::PrinterDialogService* previousPrinter_;
};

}  // namespace fwtest
