#pragma once

#include "folderitem.h"

#include <QString>

namespace fw {

// The modal dialogs that program code opens through the framework. The GUI
// layer installs an implementation built on Qt's dialogs; tests and the
// command-line probe install a scripted stand-in that answers them.
class DialogService {
public:
    virtual ~DialogService() = default;

    // Shows a modal message box and returns when it has been dismissed.
    virtual void ShowMessage(const QString& text) = 0;
    // Modal open-file dialog filtered by a registered file type's name;
    // null when the user cancels.
    virtual FolderItemPtr GetOpenFolderItem(const QString& filter) = 0;
    // Modal save-file dialog with a filter and a default file name; null when
    // the user cancels.
    virtual FolderItemPtr GetSaveFolderItem(const QString& filter, const QString& defaultName) = 0;
};

// Installs the service that the functions below use and returns the previous
// one. The caller keeps ownership; pass nullptr to remove it.
DialogService* SetDialogService(DialogService* service);
DialogService* CurrentDialogService();

namespace MessageDialog {
void Show(const QString& text);
}
FolderItemPtr GetOpenFolderItem(const QString& filter);
FolderItemPtr GetSaveFolderItem(const QString& filter, const QString& defaultName);

}  // namespace fw
