#include "dialogservice.h"

#include "exceptions.h"

namespace fw {

namespace {
DialogService* g_service = nullptr;

DialogService& Service() {
    return Deref(g_service, "dialog service");
}
}  // namespace

DialogService* SetDialogService(DialogService* service) {
    DialogService* previous = g_service;
    g_service = service;
    return previous;
}

DialogService* CurrentDialogService() { return g_service; }

void MessageDialog::Show(const QString& text) { Service().ShowMessage(text); }

FolderItemPtr GetOpenFolderItem(const QString& filter) { return Service().GetOpenFolderItem(filter); }

FolderItemPtr GetSaveFolderItem(const QString& filter, const QString& defaultName) {
    return Service().GetSaveFolderItem(filter, defaultName);
}

}  // namespace fw
