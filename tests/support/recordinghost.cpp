/*
 * Records what an analysis run asks of its host, so a test can check it afterwards: each call
 * bumps a counter, appends to a list or sets a button state, and the open dialog answers from
 * `file`.
 */
#include "recordinghost.h"

#include "product.h"

#include <memory>

namespace testsupport {

RecordingHost::RecordingHost(QString count, std::optional<QString> file)
    : count(std::move(count)), file(std::move(file)) {}

fw::FolderItemPtr RecordingHost::ChooseLoadingsFile() {
    ++fileRequests;
    // An unset `file` gives nullptr, as a cancelled dialog does.
    return file ? std::make_shared<fw::FolderItem>(*file) : nullptr;
}

void RecordingHost::ShowRejection(const QString& message) {
    messages << message;
    // Each rejection counts as the count field getting the focus once.
    ++focusCount;
}

QString RecordingHost::ReportNotice() { return QString::fromUtf16(product::kCopyrightNotice); }

void RecordingHost::AppendResult(const QString& piece) {
    if (keepPieces) pieces << piece;
    results += piece;
}

void RecordingHost::SetButton(std::optional<bool>& button, const char* name, bool enabled) {
    button = enabled;
    // For example, SetSaveEnabled(false) records "save=0".
    buttonCalls.push_back(std::string(name) + (enabled ? "=1" : "=0"));
}

}  // namespace testsupport
