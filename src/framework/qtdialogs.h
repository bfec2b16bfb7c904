#pragma once

// The dialog services built on Qt's own dialogs. The runtime installs them at
// start-up unless other services are installed already.

#include "dialogservice.h"
#include "printing.h"

namespace fw {

// Message box, open-file and save-file dialogs. A filter names a registered
// file type ("text/plain"); its Qt filter comes from the file-type registry,
// and an unregistered name is used as a Qt filter as it is. The save dialog
// offers the default name and asks before replacing an existing file. Both
// file dialogs open in the start folder they are given; with none, in Qt's
// own choice (the working folder).
class QtDialogService : public DialogService {
public:
    void ShowMessage(const QString& text) override;
    FolderItemPtr GetOpenFolderItem(const QString& filter, const QString& startFolder) override;
    FolderItemPtr GetSaveFolderItem(const QString& filter, const QString& defaultName,
                                    const QString& startFolder) override;
};

// Qt's printer dialog. The job starts on what the user chose in it.
class QtPrinterDialogService : public PrinterDialogService {
public:
    std::unique_ptr<Graphics> OpenPrinterDialog(const QString& jobTitle) override;
};

// The Qt filter text for a dialog's filter argument (see QtDialogService).
QString DialogFilter(const QString& filter);

}  // namespace fw
