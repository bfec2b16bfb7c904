#pragma once

#include "groupfactor.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace analysis {

// Characters (code points) of a name that count: names are cut to them
// before grouping, and nothing after them is ever used.
inline constexpr int kNameLength = 8;

// Characters (code points) of a loading as written that the report prints,
// the width of its cell.
inline constexpr int kLoadingTextLength = 10;

// A loading as the run uses it: the start of its text, which the report
// prints, and the number written there, which the indices are computed from.
// Neither keeps the rest of a long field.
struct Loading {
    QString text;        // the first kLoadingTextLength characters of the field
    double value = 0.0;  // fw::Val of the whole field

    static Loading FromField(const QString& field);
};

// One variable as read from the loadings file.
struct LoadingRow {
    QString variable;         // variable name (cut to kNameLength characters)
    QString group;            // group-factor name (cut likewise)
    Loading general;          // general-factor loading
    Loading groupLoading;     // group-factor loading
    std::int64_t factor = 0;  // number of the row's group factor, 1..k; 0 until grouped
};

// The rows of one run, one per variable, in file order.
class LoadingTable {
public:
    explicit LoadingTable(std::int64_t rows) : rows_(static_cast<std::size_t>(rows)) {}

    std::int64_t Count() const { return static_cast<std::int64_t>(rows_.size()); }
    // Row i, counted from 0.
    LoadingRow& Row(std::int64_t i) { return rows_[static_cast<std::size_t>(i)]; }
    const LoadingRow& Row(std::int64_t i) const { return rows_[static_cast<std::size_t>(i)]; }

    // Cuts every variable and group name to its first kNameLength characters
    // and clears the group numbers.
    void CutNames();

    // Numbers the groups in the order their names first appear (names equal
    // code point by code point form one group), stores each row's number and
    // gives the groups with their names and sizes. Sets no upper limit.
    std::vector<GroupFactor> IdentifyGroups();

private:
    std::vector<LoadingRow> rows_;
};

}  // namespace analysis
