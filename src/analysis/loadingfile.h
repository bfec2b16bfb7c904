#pragma once

#include "folderitem.h"
#include "loadingtable.h"
#include "textstream.h"

#include <QString>

namespace analysis {

// The input file of the analysis: plain text, one variable per line, no
// header line; each line holds, separated by tabs, the variable name, the
// group-factor name, the general loading and the group loading. Fields after
// the fourth are ignored and nothing is trimmed. Of each line the table keeps
// the names cut to kNameLength characters and the loadings as Loading values.
class LoadingFile {
public:
    // A line of loadings, as far as it tells the encoding of a file without
    // a byte-order mark: four fields or more, the third and the fourth
    // numbers.
    static constexpr fw::RecordShape kRow{u'\t', 4, fw::RecordShape::Field(3) | fw::RecordShape::Field(4)};

    // Reads the first table.Count() lines of the chosen file into the table
    // and gives the file's name without its folder. A nil item (the dialog was
    // cancelled) or a file that no longer exists leaves every row empty and
    // gives "". Raises fw::IOException when the file cannot be opened, has
    // fewer lines than the table has rows, or one of those lines holds a NUL
    // character (it is then no text file of loadings).
    static QString Read(const fw::FolderItemPtr& item, LoadingTable& table);
};

}  // namespace analysis
