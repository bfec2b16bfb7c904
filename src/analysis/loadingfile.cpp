#include "loadingfile.h"

#include "text.h"
#include "textstream.h"

namespace analysis {

QString LoadingFile::Read(const fw::FolderItemPtr& item, LoadingTable& table) {
    if (!item || !item->Exists()) return QString();
    QString name = item->Name();
    const QString tab = fw::Chr(9);
    auto stream = fw::TextInputStream::Open(*item, table.Count());
    for (std::int64_t i = 0; i < table.Count(); ++i) {
        const QString line = stream->ReadLine();
        LoadingRow& row = table.Row(i);
        row.variable = fw::NthField(line, tab, 1);
        row.group = fw::NthField(line, tab, 2);
        row.general = fw::NthField(line, tab, 3);
        row.groupLoading = fw::NthField(line, tab, 4);
    }
    stream->Close();
    return name;
}

}  // namespace analysis
