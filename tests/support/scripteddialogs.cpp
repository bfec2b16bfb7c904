/*
 * The constructor installs the object as both the dialog service and the printer dialog service,
 * keeping the ones it replaced. Each dialog call logs a Request, then takes the next answer of its
 * kind from its queue. Print answers become fw::Graphics built from a QPrinter set up as the
 * user's choice would leave it. The destructor puts the replaced services back and expects every
 * queue to be empty.
 */
#include "scripteddialogs.h"

#include "folderitem.h"

#include <gtest/gtest.h>

#include <QPrinter>

namespace fwtest {

// Each Set call returns the service it replaces, which the destructor restores.
ScriptedDialogs::ScriptedDialogs()
    : previousDialogs_(fw::SetDialogService(this)), previousPrinter_(fw::SetPrinterDialogService(this)) {
    fw::ForgetDialogFolder();
}

ScriptedDialogs::~ScriptedDialogs() {
    fw::ForgetDialogFolder();
    fw::SetDialogService(previousDialogs_);
    fw::SetPrinterDialogService(previousPrinter_);
    // An EXPECT, not an ASSERT: a destructor cannot return early, and the leftovers are still
    // reported.
    EXPECT_EQ(PendingAnswers(), 0u) << "scripted dialog answers were left unused";
}

// Each scripting call returns *this, so answers can be chained.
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
ScriptedDialogs& ScriptedDialogs::PrintToPdf(const QString& path, QPageSize::PageSizeId paper) {
    print_.emplace_back(PrintAnswer{path, paper, QString()});
    return *this;
}
ScriptedDialogs& ScriptedDialogs::PrintToPrinter(const QString& printerName) {
    // The paper is not used here, since `pdf` is empty.
    print_.emplace_back(PrintAnswer{QString(), QPageSize::A4, printerName});
    return *this;
}
ScriptedDialogs& ScriptedDialogs::CancelPrint() {
    print_.emplace_back(std::nullopt);
    return *this;
}

void ScriptedDialogs::ShowMessage(const QString& text) {
    messages_.append(text);
    // onMessage runs after the message is recorded, so it already sees it in Messages().
    if (onMessage) onMessage(text);
}

fw::FolderItemPtr ScriptedDialogs::GetOpenFolderItem(const QString& filter, const QString& startFolder) {
    // The request is logged before the queue is checked, so an unscripted dialog still shows up in
    // Requests().
    requests_.push_back({Kind::Open, filter, QString(), startFolder, QString()});
    if (open_.empty()) {
        ADD_FAILURE() << "an open-file dialog opened without a scripted answer";
        return nullptr;
    }
    std::optional<QString> answer = open_.front();
    open_.pop_front();
    // A nullopt answer gives nullptr, as a cancelled dialog does.
    return answer ? std::make_shared<fw::FolderItem>(*answer) : nullptr;
}

fw::FolderItemPtr ScriptedDialogs::GetSaveFolderItem(const QString& filter, const QString& defaultName,
                                                     const QString& startFolder) {
    requests_.push_back({Kind::Save, filter, defaultName, startFolder, QString()});
    if (save_.empty()) {
        ADD_FAILURE() << "a save-file dialog opened without a scripted answer";
        return nullptr;
    }
    std::optional<QString> answer = save_.front();
    save_.pop_front();
    return answer ? std::make_shared<fw::FolderItem>(*answer) : nullptr;
}

std::unique_ptr<fw::Graphics> ScriptedDialogs::OpenPrinterDialog(const QString& jobTitle) {
    requests_.push_back({Kind::Print, QString(), QString(), QString(), jobTitle});
    if (print_.empty()) {
        ADD_FAILURE() << "a printer dialog opened without a scripted answer";
        return nullptr;
    }
    // Copied before pop_front, which destroys the queue's element.
    const std::optional<PrintAnswer> answer = print_.front();
    print_.pop_front();
    // A scripted cancel gives nullptr, with no printer built.
    if (!answer) return nullptr;
    // The printer as the real service hands it to its dialog, then the
    // choices the user makes there.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobTitle);
    if (!answer->pdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(answer->paper));
        printer.setOutputFileName(answer->pdf);
    }
    // Settings are taken from the printer after the choices are applied, as the real service takes
    // them from its dialog.
    fw::PrintSettings settings = fw::PrintSettingsOf(printer);
    if (!answer->printer.isEmpty()) {
        // Named here, as Qt's printer would refuse a name its print system
        // does not list (or no longer lists).
        settings.outputFile.clear();
        settings.printerName = answer->printer;
    }
    return std::make_unique<fw::Graphics>(std::move(settings));
}

}  // namespace fwtest
