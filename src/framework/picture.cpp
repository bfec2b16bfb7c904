#include "picture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// The build sets where the installed pictures lie relative to the installed
// executable (a relative path, never an absolute one).
#ifndef LUMIVAR_PICTURES_FROM_BINDIR
#error "LUMIVAR_PICTURES_FROM_BINDIR must be defined by the build"
#endif

namespace fw {

namespace {
QStringList& CustomPath() {
    static QStringList path;
    return path;
}
}  // namespace

QStringList PictureFoldersBeside(const QString& executableDir) {
    const QDir dir(executableDir);
    return {QDir::cleanPath(dir.filePath(QStringLiteral("resources"))),
            QDir::cleanPath(dir.filePath(QStringLiteral(LUMIVAR_PICTURES_FROM_BINDIR)))};
}

QStringList PictureSearchPath() {
    if (!CustomPath().isEmpty()) return CustomPath();
    if (QCoreApplication::instance() == nullptr) return {};
    return PictureFoldersBeside(QCoreApplication::applicationDirPath());
}

void SetPictureSearchPath(const QStringList& folders) { CustomPath() = folders; }

Picture RuntimeGetPictureFromResourceManager(const QString& fileName) {
    // A name with a folder in it is not a resource name.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))) {
        return nullptr;
    }
    for (const QString& folder : PictureSearchPath()) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo(path).isFile()) continue;
        auto pixmap = std::make_shared<QPixmap>();
        if (pixmap->load(path) && !pixmap->isNull()) return pixmap;
    }
    return nullptr;
}

}  // namespace fw
