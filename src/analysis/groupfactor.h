#pragma once

#include <QString>

#include <cstdint>

namespace analysis {

// One group factor of a run: its identity (name and size, found by the
// grouping of the loading table) and its indices (computed from the loadings).
struct GroupFactor {
    QString name;           // the group name, cut to its first 8 characters
    std::int64_t size = 0;  // number of variables in the group, at least 1

    double Gf = 0.0;       // (sum of the group's general loadings) squared
    double Sf = 0.0;       // (sum of the group's group loadings) squared
    double S2f = 0.0;      // sum of the squared group loadings
    double Uf = 0.0;       // sum of the group's uniquenesses
    double A = 0.0;        // sum of s^2 / (1 - s^2)
    double H = 0.0;        // construct reliability H
    double FDI = 0.0;      // factor determinacy index
    double omegaS = 0.0;   // omega of the subscale
    double omegaHS = 0.0;  // omega hierarchical of the subscale
};

}  // namespace analysis
