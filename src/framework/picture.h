#pragma once

// Pictures loaded by file name from the program's resources.

#include <QPixmap>
#include <QString>
#include <QStringList>

#include <memory>

namespace fw {

// A loaded picture; nil (nullptr) when none could be obtained.
using Picture = std::shared_ptr<const QPixmap>;

// Looks `fileName` up in the "resources" folder beside the executable, then in
// the source tree's resources folder (for a program run from its build tree).
// A missing or unreadable file gives nil, never an exception. Each call loads
// the file anew; callers keep their own cache.
Picture _RuntimeGetPictureFromResourceManager(const QString& fileName);

// The folders searched, in order.
QStringList PictureSearchPath();
// Replaces the folders searched (tests); an empty list restores the default.
void _SetPictureSearchPath(const QStringList& folders);

}  // namespace fw
