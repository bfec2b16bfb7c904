#include "dialogservice.h"

#include "exceptions.h"

#include <QFileInfo>

namespace fw {

namespace {
DialogService* g_service = nullptr;

DialogService& Service() { return Deref(g_service, "dialog service"); }

// The folder of the file last chosen in an open or save dialog.
QString& LastFolder() {
    static QString folder;
    return folder;
}

FolderItemPtr RememberFolder(FolderItemPtr item) {
    if (item && !item->Path().isEmpty()) LastFolder() = QFileInfo(item->Path()).absolutePath();
    return item;
}
}  // namespace

DialogService* SetDialogService(DialogService* service) {
    DialogService* previous = g_service;
    g_service = service;
    return previous;
}

DialogService* CurrentDialogService() { return g_service; }

void MessageDialog::Show(const QString& text) { Service().ShowMessage(text); }

FolderItemPtr GetOpenFolderItem(const QString& filter) {
    return RememberFolder(Service().GetOpenFolderItem(filter, LastFolder()));
}

FolderItemPtr GetSaveFolderItem(const QString& filter, const QString& defaultName) {
    return RememberFolder(Service().GetSaveFolderItem(filter, defaultName, LastFolder()));
}

QString DialogStartFolder() { return LastFolder(); }

void ForgetDialogFolder() { LastFolder().clear(); }

}  // namespace fw
