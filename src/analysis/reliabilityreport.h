#pragma once

#include "analysisrun.h"
#include "bifactorindices.h"
#include "date.h"
#include "groupfactor.h"
#include "loadingtable.h"

#include <QString>

#include <vector>

namespace analysis {

// Writes the report of one run to the host, piece by piece. Lines end in
// CR LF; cells are fixed widths counted in characters: a text is cut to the
// width or padded with spaces to it, and numbers are written with three
// decimals.
class ReliabilityReport {
public:
    explicit ReliabilityReport(AnalysisHost& host) : host_(host) {}

    // The header (date, time, file name) and the table of variables:
    // 7 + n pieces.
    void WriteHeaderAndVariables(const fw::Date& date, const QString& fileName, const LoadingTable& table,
                                 const std::vector<VariableStats>& variables);

    // The table of factors, the split of explained variance and the footer:
    // 21 pieces.
    void WriteFactorSection(std::int64_t n, const ModelIndices& model, const std::vector<GroupFactor>& groups);

    // The cell of width w holding the text (cut or padded to w characters).
    static QString Cell(const QString& text, int width);
    // The cell of width w holding the number with three decimals.
    static QString NumberCell(double value, int width);

    // Appends the cell of width w holding the text, or the number, to the line.
    static void AppendCell(QString& line, const QString& text, int width);
    static void AppendNumberCell(QString& line, double value, int width);

private:
    void Append(const QString& piece) { host_.AppendResult(piece); }

    AnalysisHost& host_;
};

}  // namespace analysis
