#include "loadingfile.h"

#include "exceptions.h"
#include "text.h"
#include "textstream.h"

namespace analysis {

QString LoadingFile::Read(const fw::FolderItemPtr& item, LoadingTable& table) {
    if (!item || !item->Exists()) return QString();
    QString name = item->Name();
    const QString tab = fw::Chr(9);
    auto stream = fw::TextInputStream::Open(*item, table.Count(), kRow);
    for (std::int64_t i = 0; i < table.Count(); ++i) {
        const QString line = stream->ReadLine();
        if (line.contains(QChar(0))) {
            // Text of loadings never holds one; a spreadsheet or another
            // binary file chosen by mistake does.
            throw fw::IOException(
                QStringLiteral("The file \"%1\" could not be read: line %2 holds a NUL character; it is not a text "
                               "file of loadings.")
                    .arg(name, QString::number(i + 1)));
        }
        // Only what the run uses is kept, so that memory follows the number
        // of rows, not the length of the lines.
        LoadingRow& row = table.Row(i);
        row.variable = fw::Left(fw::NthField(line, tab, 1), kNameLength);
        row.group = fw::Left(fw::NthField(line, tab, 2), kNameLength);
        row.general = Loading::FromField(fw::NthField(line, tab, 3));
        row.groupLoading = Loading::FromField(fw::NthField(line, tab, 4));
    }
    stream->Close();
    return name;
}

}  // namespace analysis
