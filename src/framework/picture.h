#pragma once

// Pictures loaded by file name from the program's resources.

#include <QPixmap>
#include <QString>
#include <QStringList>

#include <memory>

namespace fw {

// A loaded picture; nil (nullptr) when none could be obtained.
using Picture = std::shared_ptr<const QPixmap>;

// Looks `fileName` up in the folders of PictureSearchPath, in order. A missing
// or unreadable file gives nil, never an exception. Each call loads the file
// anew; callers keep their own cache.
Picture RuntimeGetPictureFromResourceManager(const QString& fileName);

// The folders where a program whose executable lies in `executableDir` finds
// its pictures, in order: "resources" beside the executable (the build tree,
// or the program copied as one folder), then the installed data folder at the
// same place relative to the executable (for example <prefix>/share/lumivar
// for <prefix>/bin). Both are relative to the executable, so the program can
// be moved as a whole.
QStringList PictureFoldersBeside(const QString& executableDir);
// The folders searched, in order: those beside the running executable, or the
// ones given to SetPictureSearchPath.
QStringList PictureSearchPath();
// Replaces the folders searched (tests); an empty list restores the default.
void SetPictureSearchPath(const QStringList& folders);

}  // namespace fw
