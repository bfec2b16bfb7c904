#include "analysisrun.h"

#include "bifactorindices.h"
#include "date.h"
#include "loadingfile.h"
#include "loadingtable.h"
#include "reliabilityreport.h"
#include "text.h"

#include <cmath>

namespace analysis {

namespace {

// The count as a 64-bit integer, truncated toward zero; nothing when the
// text's number is not finite or does not fit.
bool CountFromText(const QString& text, std::int64_t& count) {
    const double value = fw::Val(text);
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit) return false;
    count = static_cast<std::int64_t>(value);
    return true;
}

}  // namespace

QString FactorCountMessage(std::int64_t k) {
    return QStringLiteral("Number of factors is ") + fw::Str(k) + QStringLiteral(".  Must be 2-99.");
}

RunOutcome RunAnalysis(AnalysisHost& host) {
    std::int64_t n = 0;
    if (!CountFromText(host.CountText(), n) || n < 3 || n > 999) {
        host.ShowRejection(QString::fromUtf16(kCountMessage));
        return RunOutcome::CountRejected;
    }

    // A run in progress: Print is available, Save is not; Clear is left alone.
    host.SetSaveEnabled(false);
    host.SetPrintEnabled(true);
    LoadingTable table(n);

    const QString fileName = LoadingFile::Read(host.ChooseLoadingsFile(), table);

    table.CutNames();
    std::vector<GroupFactor> groups = table.IdentifyGroups();
    const auto k = static_cast<std::int64_t>(groups.size());
    if (k < 2 || k > 99) {
        host.ShowRejection(FactorCountMessage(k));
        return RunOutcome::FactorsRejected;
    }

    const BifactorIndices indices = ComputeIndices(table, groups);

    ReliabilityReport report(host);
    report.WriteHeaderAndVariables(fw::Date(), fileName, table, indices.variables);
    report.WriteFactorSection(n, indices.model, groups);

    host.SetSaveEnabled(true);
    host.SetPrintEnabled(true);
    host.SetClearEnabled(true);
    return RunOutcome::ReportComplete;
}

}  // namespace analysis
