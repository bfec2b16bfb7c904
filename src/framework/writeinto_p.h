#pragma once

// Saving by writing into the earlier file itself, for a file that a
// replacement could not copy exactly. Unix only; not part of the public
// interface.

#include "posixfile_p.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace fw::detail {

// Writes the first `size` bytes of the file `source` into the regular file
// `fileName` in `folder` itself, which so keeps its inode, owner, group,
// permissions, ACL, attributes, flags and every hard link (the kernel alone
// decides about set-ID bits). The file is opened without following a link
// and must be `checked` (the same device and inode); otherwise nothing is
// touched and the save fails as "changed". Before any byte changes, the
// earlier text is copied to a file without a name in `copyFolder`, synced,
// and only then named "NAME.lumivar-copy-XXXXXX", so that a copy with that
// name is always whole; then the space is reserved, so that a full disk or
// a file-size limit shows before the file is touched; then the text is
// written, the file cut to its new length, synced and read back: a file
// that does not hold the new text (cut short by another program meanwhile)
// fails as "changed". On any failure the earlier text is written back and
// IOException says so, or, when even that fails, names the copy and its
// folder. After success the copy is removed; a process killed meanwhile
// leaves it. `name` is the file's name for messages.
void WriteIntoFile(const Folder& folder, const QByteArray& fileName, const struct stat& checked, const QString& name,
                   int source, off_t size, const Folder& copyFolder);

}  // namespace fw::detail
