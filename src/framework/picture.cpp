#include "picture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace fw {

namespace {
QStringList& CustomPath() {
    static QStringList path;
    return path;
}
}  // namespace

QStringList PictureSearchPath() {
    if (!CustomPath().isEmpty()) return CustomPath();
    QStringList path;
    if (QCoreApplication::instance() != nullptr) {
        path << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources"));
    }
#ifdef LUMIVAR_SOURCE_RESOURCES_DIR
    path << QStringLiteral(LUMIVAR_SOURCE_RESOURCES_DIR);
#endif
    return path;
}

void _SetPictureSearchPath(const QStringList& folders) { CustomPath() = folders; }

Picture _RuntimeGetPictureFromResourceManager(const QString& fileName) {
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
