#pragma once

#include <QString>

#include <cstdint>

namespace analysis {

// What the run needs of the window that hosts it.
class AnalysisHost {
public:
    virtual ~AnalysisHost() = default;
    virtual QString CountText() = 0;                      // text of VarFld
    virtual void FocusCount() = 0;                        // VarFld gets the keyboard focus
    virtual void AppendResult(const QString& piece) = 0;  // append one piece to resultsFld
    virtual void SetSaveEnabled(bool enabled) = 0;
    virtual void SetPrintEnabled(bool enabled) = 0;
    virtual void SetClearEnabled(bool enabled) = 0;
};

// One press of "Load Data": reads the number of variables from the host, asks
// for the loadings file through the open-file dialog, computes every index and
// appends the report to the host piece by piece. Input the user can correct
// (the count, the number of group factors) is rejected with a message box and
// the focus on the count field. Always returns false. Exceptions
// (fw::IOException when the file cannot be read, ...) propagate to the caller.
bool RunAnalysis(AnalysisHost& host);

// Our own one-line copyright notice: the report footer uses it after 8 spaces; the shell
// reuses it for its version data and about window.
inline constexpr char16_t kCopyrightNotice[] = u"Copyright (c) 2026 The Lumivar Developers. All rights reserved.";

// The messages of the two rejections.
inline constexpr char16_t kCountMessage[] = u"Number of variables must be 3-999";
QString FactorCountMessage(std::int64_t k);

}  // namespace analysis
