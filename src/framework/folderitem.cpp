#include "folderitem.h"

#include <QFileInfo>

#include <utility>

namespace fw {

FolderItem::FolderItem(QString path) : path_(std::move(path)) {}

QString FolderItem::Name() const { return QFileInfo(path_).fileName(); }

bool FolderItem::Exists() const { return QFileInfo::exists(path_); }

}  // namespace fw
