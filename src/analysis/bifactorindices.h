#pragma once

#include "groupfactor.h"
#include "loadingtable.h"

#include <cstdint>
#include <vector>

namespace analysis {

// The values of one variable.
struct VariableStats {
    double g2 = 0.0;  // squared general loading
    double s2 = 0.0;  // squared group loading
    double h2 = 0.0;  // communality, g2 + s2
    double u2 = 0.0;  // uniqueness, 1 - h2
};

// The values of the model as a whole, the general factor's among them.
struct ModelIndices {
    double G = 0.0;      // (sum of all general loadings) squared
    double SumG2 = 0.0;  // sum of the squared general loadings
    double SumH2 = 0.0;  // sum of the communalities
    double SumU2 = 0.0;  // sum of the uniquenesses
    double A0 = 0.0;     // sum of g^2 / (1 - g^2)
    double H0 = 0.0;     // construct reliability H of the general factor
    double FDI0 = 0.0;   // factor determinacy index of the general factor
    double PUC = 0.0;    // proportion of uncontaminated correlations
    double omega = 0.0;
    double omegaH = 0.0;
};

// Every computed value of a run.
struct BifactorIndices {
    std::vector<VariableStats> variables;  // one per row, in file order
    ModelIndices model;
};

// Computes all indices from the grouped table and fills the indices of the
// groups (whose names and sizes the grouping set). Guards nothing: zero
// denominators and negative roots give IEEE 754 infinities and NaN.
BifactorIndices ComputeIndices(const LoadingTable& table, std::vector<GroupFactor>& groups);

// The share of a variable's common variance explained by the general factor,
// g2 / h2, as printed: above 0.999 it becomes 0.999, below 0.001 it becomes 0;
// NaN stays NaN.
double ClampedEcv(double g2, double h2);

}  // namespace analysis
