#include "bifactorindices.h"

#include "text.h"

namespace analysis {

namespace {
double Square(double x) { return fw::Pow(x, 2.0); }
}  // namespace

BifactorIndices ComputeIndices(const LoadingTable& table, std::vector<GroupFactor>& groups) {
    const std::int64_t n = table.Count();
    BifactorIndices result;
    result.variables.resize(static_cast<std::size_t>(n));
    ModelIndices& m = result.model;

    // The loadings' values, as read from the file.
    std::vector<double> g(static_cast<std::size_t>(n));
    std::vector<double> s(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        g[static_cast<std::size_t>(i)] = table.Row(i).general.value;
        s[static_cast<std::size_t>(i)] = table.Row(i).groupLoading.value;
    }

    // Communality, uniqueness and the general factor's A.
    for (std::size_t i = 0; i < result.variables.size(); ++i) {
        VariableStats& v = result.variables[i];
        v.g2 = Square(g[i]);
        v.s2 = Square(s[i]);
        v.h2 = v.g2 + v.s2;
        v.u2 = 1.0 - v.h2;
        m.A0 = m.A0 + v.g2 / (1.0 - v.g2);
    }

    // Sums over all variables and over each group (plain sums of the loadings
    // for G, Gf and Sf, squared afterwards).
    for (std::int64_t i = 0; i < n; ++i) {
        const auto ix = static_cast<std::size_t>(i);
        const VariableStats& v = result.variables[ix];
        GroupFactor& f = groups.at(static_cast<std::size_t>(table.Row(i).factor - 1));
        m.G = m.G + g[ix];
        f.Gf = f.Gf + g[ix];
        m.SumG2 = m.SumG2 + v.g2;
        f.Sf = f.Sf + s[ix];
        f.S2f = f.S2f + v.s2;
        f.A = f.A + v.s2 / (1.0 - v.s2);
        m.SumU2 = m.SumU2 + v.u2;
        f.Uf = f.Uf + v.u2;
        m.SumH2 = m.SumH2 + v.h2;
    }
    m.G = Square(m.G);

    // H and FDI: H = 1 / (1/A + 1), FDI = 1 / sqrt(1/A + 1).
    for (GroupFactor& f : groups) {
        f.Gf = Square(f.Gf);
        f.Sf = Square(f.Sf);
        const double t = 1.0 / f.A + 1.0;
        f.H = 1.0 / t;
        f.FDI = 1.0 / fw::Sqrt(t);
    }
    {
        const double t = 1.0 / m.A0 + 1.0;
        m.H0 = 1.0 / t;
        m.FDI0 = 1.0 / fw::Sqrt(t);
    }

    // PUC: the share of variable pairs whose variables lie in different groups.
    const double pairs = static_cast<double>((n - 1) * n) * 0.5;
    double within = 0.0;
    for (const GroupFactor& f : groups) within = within + static_cast<double>((f.size - 1) * f.size) * 0.5;
    m.PUC = (pairs - within) / pairs;

    // Omegas.
    double sumS = 0.0;
    double sumU = 0.0;
    for (GroupFactor& f : groups) {
        f.omegaS = (f.Sf + f.Gf) / (f.Uf + (f.Sf + f.Gf));
        sumS = sumS + f.Sf;
        sumU = sumU + f.Uf;
        f.omegaHS = f.Sf / (f.Uf + (f.Sf + f.Gf));
    }
    const double d = (m.G + sumS) + sumU;
    m.omega = (m.G + sumS) / d;
    m.omegaH = m.G / d;
    return result;
}

double ClampedEcv(double g2, double h2) {
    double e = g2 / h2;
    if (e > 0.999) {
        e = 0.999;
    } else if (e < 0.001) {
        e = 0.0;
    }
    return e;
}

}  // namespace analysis
