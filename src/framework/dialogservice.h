#pragma once

#include "folderitem.h"

#include <QString>

namespace fw {

// The modal dialogs that program code opens through the framework. The
// runtime installs the implementation built on Qt's dialogs (qtdialogs.h)
// unless another is installed already; the GUI tests install a scripted
// stand-in that answers them.
class DialogService {
public:
    virtual ~DialogService() = default;

    // Shows a modal message box and returns when it has been dismissed.
    virtual void ShowMessage(const QString& text) = 0;
    // Modal open-file dialog filtered by a registered file type's name,
    // showing `startFolder` first (empty: the dialog's own choice); null when
    // the user cancels.
    virtual FolderItemPtr GetOpenFolderItem(const QString& filter, const QString& startFolder) = 0;
    // Modal save-file dialog with a filter and a default file name, showing
    // `startFolder` first (empty: the dialog's own choice); null when the user
    // cancels.
    virtual FolderItemPtr GetSaveFolderItem(const QString& filter, const QString& defaultName,
                                            const QString& startFolder) = 0;
};

// Installs the service that the functions below use and returns the previous
// one. The caller keeps ownership; pass nullptr to remove it.
DialogService* SetDialogService(DialogService* service);
DialogService* CurrentDialogService();

namespace MessageDialog {
void Show(const QString& text);
}

// The open and save dialogs. Both start in the folder of the file last chosen
// in either of them while the program runs; the first one starts where the
// service's dialog starts on its own. Nothing is kept between runs.
FolderItemPtr GetOpenFolderItem(const QString& filter);
FolderItemPtr GetSaveFolderItem(const QString& filter, const QString& defaultName);

// The folder the next open or save dialog starts in (empty before a file
// was chosen).
QString DialogStartFolder();
// Forgets the folder, so that the next dialog starts as the first one does
// (tests).
void ForgetDialogFolder();

}  // namespace fw
