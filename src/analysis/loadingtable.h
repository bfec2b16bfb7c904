#pragma once

#include "groupfactor.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace analysis {

// One variable as read from the loadings file. The loadings stay text: they
// are converted where they are computed with and printed as read.
struct LoadingRow {
    QString variable;         // variable name (cut to 8 characters before grouping)
    QString group;            // group-factor name (cut likewise)
    QString general;          // general-factor loading, as read
    QString groupLoading;     // group-factor loading, as read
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

    // Cuts every variable and group name to its first 8 characters and
    // clears the group numbers.
    void CutNames();

    // Numbers the groups in the order their names first appear (names equal
    // code point by code point form one group), stores each row's number and
    // gives the groups with their names and sizes. Sets no upper limit.
    std::vector<GroupFactor> IdentifyGroups();

private:
    std::vector<LoadingRow> rows_;
};

}  // namespace analysis
