#include "reliabilityreport.h"

#include "text.h"

namespace analysis {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QString kRuleSegment = QStringLiteral("=========");
// Every computed value is written with three decimals.
const fw::NumberPattern& NumberText() {
    static const fw::NumberPattern pattern(QStringLiteral(".000"));
    return pattern;
}

QString Spaces(int count) { return QString(count, QLatin1Char(' ')); }

// A rule of `segments` nine-character segments followed by `tail`.
QString Rule(std::int64_t segments, const QString& tail) {
    QString rule;
    rule.reserve(static_cast<qsizetype>(segments) * 9 + tail.size() + 2);
    for (std::int64_t i = 0; i < segments; ++i) rule += kRuleSegment;
    rule += tail;
    rule += kLineEnd;
    return rule;
}

}  // namespace

void ReliabilityReport::AppendCell(QString& line, const QString& text, int width) {
    // The first `width` characters (code points) of the text, then spaces up to the width.
    const qsizetype size = text.size();
    const QChar* data = text.constData();
    qsizetype end = 0;
    int count = 0;
    for (; count < width && end < size; ++count) {
        end += (data[end].isHighSurrogate() && end + 1 < size && data[end + 1].isLowSurrogate()) ? 2 : 1;
    }
    line.append(data, end);
    if (count < width) line.resize(line.size() + (width - count), QLatin1Char(' '));
}

void ReliabilityReport::AppendNumberCell(QString& line, double value, int width) {
    // A number text is ASCII: its length counts its characters.
    const qsizetype start = line.size();
    const qsizetype length = NumberText().AppendTo(line, value);
    if (length > width) {
        line.truncate(start + width);
    } else {
        line.resize(start + width, QLatin1Char(' '));
    }
}

QString ReliabilityReport::Cell(const QString& text, int width) {
    QString cell;
    AppendCell(cell, text, width);
    return cell;
}

QString ReliabilityReport::NumberCell(double value, int width) {
    QString cell;
    AppendNumberCell(cell, value, width);
    return cell;
}

void ReliabilityReport::WriteHeaderAndVariables(const fw::Date& date, const QString& fileName,
                                                const LoadingTable& table,
                                                const std::vector<VariableStats>& variables) {
    Append(QStringLiteral("Date: ") + date.ShortDate() + QStringLiteral("  ") + date.ShortTime() + kLineEnd +
           QStringLiteral("File: ") + fileName + kLineEnd);

    const QString rule = Rule(9, QStringLiteral("===="));
    Append(rule);
    Append(Spaces(20) + Cell(QStringLiteral("  g"), 10) + Cell(QStringLiteral("  g"), 10) +
           Cell(QStringLiteral("Group"), 10) + Cell(QStringLiteral("Group"), 7) +
           Cell(QStringLiteral("Communality"), 11) + Cell(QStringLiteral("  Unique"), 10) + kLineEnd);
    Append(Cell(QStringLiteral("Variable"), 10) + Cell(QStringLiteral("Factor"), 10) +
           Cell(QStringLiteral("Loading"), 10) + Cell(QStringLiteral("Variance"), 10) +
           Cell(QStringLiteral("Loading"), 10) + Cell(QStringLiteral("Var."), 7) +
           Cell(QStringLiteral("(Total Var)"), 11) + Cell(QStringLiteral("   Var"), 10) +
           Cell(QStringLiteral("  ECV"), 10) + kLineEnd);
    Append(rule);

    for (std::int64_t i = 0; i < table.Count(); ++i) {
        const LoadingRow& row = table.Row(i);
        const VariableStats& v = variables.at(static_cast<std::size_t>(i));
        QString line;
        line.reserve(9 * 10 * 2 + 2);  // room for characters outside the BMP
        AppendCell(line, row.variable, 10);
        AppendCell(line, row.group, 10);
        AppendCell(line, row.general.text, kLoadingTextLength);
        AppendNumberCell(line, v.g2, 10);
        AppendCell(line, row.groupLoading.text, kLoadingTextLength);
        AppendNumberCell(line, v.s2, 10);
        AppendNumberCell(line, v.h2, 10);
        AppendNumberCell(line, v.u2, 10);
        AppendNumberCell(line, ClampedEcv(v.g2, v.h2), 10);
        line += kLineEnd;
        Append(line);
    }

    Append(rule);
    Append(kLineEnd + kLineEnd + kLineEnd);
}

void ReliabilityReport::WriteFactorSection(std::int64_t n, const ModelIndices& model,
                                           const std::vector<GroupFactor>& groups) {
    const auto k = static_cast<std::int64_t>(groups.size());
    const auto count = static_cast<double>(n);
    const QString rule = Rule(k + 4, QString());

    // One row: the label cell, the general factor's cell, then one cell per group.
    const auto row = [&](const QString& label, double general, double (*perGroup)(const GroupFactor&)) {
        QString line;
        line.reserve(20 + 8 * (k + 1) + 2);
        AppendCell(line, label, 20);
        AppendNumberCell(line, general, 8);
        for (const GroupFactor& f : groups) AppendNumberCell(line, perGroup(f), 8);
        return line + kLineEnd;
    };

    Append(rule);
    Append(Spaces(20) + QStringLiteral("  g") + Spaces(6));
    {
        QString names;
        names.reserve(8 * 2 * k + 8);
        for (const GroupFactor& f : groups) AppendCell(names, f.name, 8);
        Append(names + QStringLiteral("Unique") + kLineEnd);
    }
    Append(rule);

    Append(Cell(QStringLiteral("Total variance"), 20));
    Append(NumberCell(model.SumG2 / count, 8));
    {
        QString rest;
        rest.reserve(8 * (k + 1) + 2);
        for (const GroupFactor& f : groups) AppendNumberCell(rest, f.S2f / count, 8);
        Append(rest + NumberCell(model.SumU2 / count, 8) + kLineEnd);
    }
    {
        QString line = Cell(QStringLiteral("Common Var. (ECV)"), 20) + NumberCell(model.SumG2 / model.SumH2, 8);
        line.reserve(20 + 8 * (k + 1) + 4);
        for (const GroupFactor& f : groups) AppendNumberCell(line, f.S2f / model.SumH2, 8);
        Append(line + kLineEnd + kLineEnd);
    }

    Append(row(QStringLiteral("Omega"), model.omega, [](const GroupFactor& f) { return f.omegaS; }));
    Append(row(QStringLiteral("Omega(h)"), model.omegaH, [](const GroupFactor& f) { return f.omegaHS; }));
    Append(row(QStringLiteral("Relative Omega"), model.omegaH / model.omega,
               [](const GroupFactor& f) { return f.omegaHS / f.omegaS; }));
    Append(row(QStringLiteral("Factor correlation"), fw::Sqrt(model.omegaH),
               [](const GroupFactor& f) { return fw::Sqrt(f.omegaHS); }));
    Append(row(QStringLiteral("H"), model.H0, [](const GroupFactor& f) { return f.H; }));
    Append(Cell(QStringLiteral("PUC"), 20) + NumberCell(model.PUC, 8) + kLineEnd);
    Append(row(QStringLiteral("FDI"), model.FDI0, [](const GroupFactor& f) { return f.FDI; }));

    Append(kLineEnd + QStringLiteral("Source of Explained Variance in Factor Scores") + kLineEnd);
    Append(row(QStringLiteral("Unique"), 1.0 - model.omega, [](const GroupFactor& f) { return 1.0 - f.omegaS; }));
    Append(row(QStringLiteral("This Factor"), model.omegaH, [](const GroupFactor& f) { return f.omegaHS; }));
    Append(row(QStringLiteral("Other Factors"), model.omega - model.omegaH,
               [](const GroupFactor& f) { return f.omegaS - f.omegaHS; }));
    Append(rule);
    Append(Spaces(8) + host_.ReportNotice() + kLineEnd);
}

}  // namespace analysis
