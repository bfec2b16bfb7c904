#pragma once

// Small helpers of the framework's file layer, shared by its readers, its
// writers and printing. Not part of the public interface.

#include <QString>

#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace fw::detail {

// A file's or a printer's name as messages quote it: "results.txt".
inline QString Quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// The operating system's text for an error number ("No space left on
// device").
inline QString ErrorText(int error) { return QString::fromStdString(std::generic_category().message(error)); }

#ifdef Q_OS_UNIX
// What a file that is not a regular file is, for messages: "a folder", "a
// FIFO", ...
inline QString FileKindText(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("a FIFO (named pipe)");
    if (S_ISCHR(mode)) return QStringLiteral("a character device");
    if (S_ISBLK(mode)) return QStringLiteral("a block device");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}
#endif

}  // namespace fw::detail
