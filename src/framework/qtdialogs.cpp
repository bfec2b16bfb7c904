#include "qtdialogs.h"

#include "filetype.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace fw {

namespace {
QWidget* DialogParent() { return QApplication::activeWindow(); }
}  // namespace

QString DialogFilter(const QString& filter) {
    if (filter.isEmpty()) return QString();
    QString registered = FileTypeFilter(filter);
    if (!registered.isEmpty()) return registered;
    // A Qt filter given as it is ("Text (*.txt)"); any other unknown name
    // shows every file.
    return filter.contains(QLatin1Char('(')) ? filter : QString();
}

void QtDialogService::ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, DialogParent());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

FolderItemPtr QtDialogService::GetOpenFolderItem(const QString& filter, const QString& startFolder) {
    const QString path = QFileDialog::getOpenFileName(DialogParent(), QString(), startFolder, DialogFilter(filter));
    if (path.isEmpty()) return nullptr;
    return std::make_shared<FolderItem>(path);
}

FolderItemPtr QtDialogService::GetSaveFolderItem(const QString& filter, const QString& defaultName,
                                                 const QString& startFolder) {
    // The dialog's directory argument names the folder and the proposed name
    // at once. Qt's dialog asks before an existing file is replaced.
    const QString start = startFolder.isEmpty() ? defaultName : QDir(startFolder).filePath(defaultName);
    const QString path = QFileDialog::getSaveFileName(DialogParent(), QString(), start, DialogFilter(filter));
    if (path.isEmpty()) return nullptr;
    return std::make_shared<FolderItem>(path);
}

std::unique_ptr<Graphics> QtPrinterDialogService::OpenPrinterDialog(const QString& jobTitle) {
    QPrinter printer(QPrinter::HighResolution);
    // Named before the dialog opens, which offers it for a PDF file's name.
    printer.setDocName(jobTitle);
    QPrintDialog dialog(&printer, DialogParent());
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return std::make_unique<Graphics>(PrintSettingsOf(printer));
}

}  // namespace fw
