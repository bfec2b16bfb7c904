#include "loadingtable.h"

#include "text.h"

#include <QHash>

namespace analysis {

void LoadingTable::CutNames() {
    for (LoadingRow& row : rows_) {
        row.variable = fw::Left(row.variable, 8);
        row.group = fw::Left(row.group, 8);
        row.factor = 0;
    }
}

std::vector<GroupFactor> LoadingTable::IdentifyGroups() {
    // One look-up per row keeps this linear; the numbering and the sizes are
    // those of comparing each new name with every later row.
    std::vector<GroupFactor> groups;
    QHash<QString, std::int64_t> numbers;
    for (LoadingRow& row : rows_) {
        auto it = numbers.constFind(row.group);
        if (it == numbers.constEnd()) {
            GroupFactor group;
            group.name = row.group;
            groups.push_back(group);
            it = numbers.insert(row.group, static_cast<std::int64_t>(groups.size()));
        }
        row.factor = it.value();
        ++groups[static_cast<std::size_t>(row.factor - 1)].size;
    }
    return groups;
}

}  // namespace analysis
