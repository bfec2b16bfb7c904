#pragma once

// Plays the main window for analysis runs without a display: a count field,
// an open dialog that answers with one file (or is cancelled), message boxes
// that are recorded, a results area that only grows, and the three buttons
// whose states the run sets. Shared by the analysis tests, report_probe and
// the analysis benchmark; Qt Core only.
//
//     testsupport::RecordingHost host(QStringLiteral("14"));
//     host.file = QStringLiteral("/tmp/loadings.txt");  // std::nullopt: cancelled
//     analysis::RunAnalysis(host);
//     EXPECT_EQ(host.messages, QStringList{});

#include "analysisrun.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class RecordingHost : public analysis::AnalysisHost {
public:
    explicit RecordingHost(QString count = QString(), std::optional<QString> file = std::nullopt);

    QString CountText() override { return count; }
    // Counts the request and answers with `file`.
    fw::FolderItemPtr ChooseLoadingsFile() override;
    void ShowRejection(const QString& message) override;
    // The program's own notice, so that reports match the golden ones.
    QString ReportNotice() override;
    void AppendResult(const QString& piece) override;
    void SetSaveEnabled(bool enabled) override { SetButton(save, "save", enabled); }
    void SetPrintEnabled(bool enabled) override { SetButton(print, "print", enabled); }
    void SetClearEnabled(bool enabled) override { SetButton(clear, "clear", enabled); }

    QString count;
    std::optional<QString> file;  // what the open dialog chooses; nullopt: cancelled
    int fileRequests = 0;         // open dialogs asked for
    QStringList messages;         // rejections shown, in order
    int focusCount = 0;           // times the count field got the focus
    QString results;
    QStringList pieces;                      // every piece appended, unless keepPieces is off
    bool keepPieces = true;                  // off: only `results` grows, as in the window (the benchmark)
    std::optional<bool> save, print, clear;  // nullopt: never touched
    std::vector<std::string> buttonCalls;    // in call order, e.g. "save=0"

private:
    void SetButton(std::optional<bool>& button, const char* name, bool enabled);
};

}  // namespace testsupport
