#pragma once

// Saving by writing into the earlier file itself, for a file that a
// replacement could not copy exactly. Unix only; not part of the public
// interface.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace fw::detail {

// Writes the first `size` bytes of the file `source` into the regular file
// `target` itself, which so keeps its inode, owner, group, permissions, ACL,
// attributes and every hard link (the kernel alone decides about set-ID
// bits). Before any byte changes, the earlier text is copied to a new file
// in `copyFolder` and synced; then the space is reserved, so that a full
// disk or a file-size limit shows before the file is touched; then the
// text is written, the file cut to its new length and synced. On any
// failure the earlier text is written back and IOException says the file
// was left as it was, or, when even that fails, names the copy and its
// folder. After success the copy is removed; a process killed meanwhile
// leaves it as "NAME.lumivar-copy-XXXXXX". `name` is the file's name for
// messages.
void WriteIntoFile(const QByteArray& target, const QString& name, int source, off_t size, const QByteArray& copyFolder);

}  // namespace fw::detail
