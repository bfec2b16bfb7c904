#pragma once

#include "folderitem.h"

#include <QString>

#include <cstdint>

namespace analysis {

// What the run needs of the window that hosts it.
class AnalysisHost {
public:
    virtual ~AnalysisHost() = default;
    virtual QString CountText() = 0;  // text of VarFld
    // Asks the user for the loadings file (the open-file dialog); nil when
    // the user cancels.
    virtual fw::FolderItemPtr ChooseLoadingsFile() = 0;
    // Rejects input the user can correct: shows the message (a message box)
    // and gives VarFld the keyboard focus.
    virtual void ShowRejection(const QString& message) = 0;
    // The notice the report's last line holds, after 8 spaces.
    virtual QString ReportNotice() = 0;
    virtual void AppendResult(const QString& piece) = 0;  // append one piece to resultsFld
    virtual void SetSaveEnabled(bool enabled) = 0;
    virtual void SetPrintEnabled(bool enabled) = 0;
    virtual void SetClearEnabled(bool enabled) = 0;
};

// How a run ended.
enum class RunOutcome {
    CountRejected,    // the count was not 3-999; nothing else happened
    FactorsRejected,  // the file gave fewer than 2 or more than 99 group factors
    ReportComplete,   // the whole report was appended
};

// One press of "Load Data": reads the number of variables from the host, asks
// it for the loadings file, computes every index and appends the report to
// the host piece by piece. Input the user can correct (the count, the number
// of group factors) is rejected through the host. Exceptions
// (fw::IOException when the file cannot be read, ...) propagate to the caller.
RunOutcome RunAnalysis(AnalysisHost& host);

// The messages of the two rejections.
inline constexpr char16_t kCountMessage[] = u"Number of variables must be 3-999";
QString FactorCountMessage(std::int64_t k);

}  // namespace analysis
