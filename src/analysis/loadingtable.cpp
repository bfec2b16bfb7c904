#include "loadingtable.h"

#include "text.h"

#include <string_view>
#include <unordered_map>

namespace analysis {

namespace {
// Hashes the UTF-16 code units, so that equal texts (compared with ==) hash alike.
struct TextHash {
    std::size_t operator()(const QString& text) const {
        return std::hash<std::u16string_view>{}(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                                    static_cast<std::size_t>(text.size())));
    }
};
}  // namespace

Loading Loading::FromField(const QString& field) {
    return Loading{fw::Left(field, kLoadingTextLength), fw::Val(field)};
}

void LoadingTable::CutNames() {
    for (LoadingRow& row : rows_) {
        row.variable = fw::Left(row.variable, kNameLength);
        row.group = fw::Left(row.group, kNameLength);
        row.factor = 0;
    }
}

std::vector<GroupFactor> LoadingTable::IdentifyGroups() {
    // One look-up per row keeps this linear; the numbering and the sizes are
    // those of comparing each new name with every later row.
    std::vector<GroupFactor> groups;
    std::unordered_map<QString, std::int64_t, TextHash> numbers;
    for (LoadingRow& row : rows_) {
        auto [it, added] = numbers.try_emplace(row.group, static_cast<std::int64_t>(groups.size()) + 1);
        if (added) {
            GroupFactor group;
            group.name = row.group;
            groups.push_back(group);
        }
        row.factor = it->second;
        ++groups[static_cast<std::size_t>(row.factor - 1)].size;
    }
    return groups;
}

}  // namespace analysis
