#pragma once

#include <QString>

#include <memory>

namespace fw {

// A file on disk, named by its full path.
class FolderItem {
public:
    explicit FolderItem(QString path);

    // The file's name without its folder.
    QString Name() const;
    // Whether the file exists.
    bool Exists() const;
    // The full path as given.
    const QString& Path() const { return path_; }

private:
    QString path_;
};

// A dialog that the user cancelled yields a null FolderItemPtr ("nil").
using FolderItemPtr = std::shared_ptr<FolderItem>;

}  // namespace fw
