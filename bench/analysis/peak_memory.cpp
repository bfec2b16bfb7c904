// peak_memory [LINES [MIB]]
//
// The peak resident memory of one whole press of "Load Data" on a file whose
// LINES lines (default 100) are each about MIB MiB long (default 4), the
// length being padding inside the fourth field: "v1<TAB>G1<TAB>.6<TAB>.3"
// followed by spaces up to the line end. The run reads the file, computes
// every index and builds the report, as the window would. Prints the peak
// (getrusage's ru_maxrss) before and after the run; exit status 1 when the run
// does not complete its report.

#include "analysisrun.h"
#include "recordinghost.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

// The process's peak resident memory so far, in MiB.
double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// Written a block at a time, so that making the file adds little to the peak.
bool WriteInput(const QString& path, int lines, qint64 lineBytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray padding(64 * 1024, ' ');
    for (int i = 0; i < lines; ++i) {
        const QByteArray start = QStringLiteral("v%1\tG%2\t.6\t.3").arg(i + 1).arg(i % 2 + 1).toUtf8();
        if (file.write(start) != start.size()) return false;
        for (qint64 left = lineBytes - start.size() - 1; left > 0; left -= padding.size()) {
            const qint64 size = std::min<qint64>(left, padding.size());
            if (file.write(padding.constData(), size) != size) return false;
        }
        if (!file.putChar('\n')) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int lines = args.size() > 1 ? args.at(1).toInt() : 100;
    const int mib = args.size() > 2 ? args.at(2).toInt() : 4;
    if (lines < 3 || lines > 999 || mib < 1 || mib > 16) {
        std::fprintf(stderr, "usage: peak_memory [LINES (3-999) [MIB (1-16)]]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("padded.txt"));
    if (!dir.isValid() || !WriteInput(path, lines, qint64{mib} * 1024 * 1024)) {
        std::fprintf(stderr, "the input file could not be written\n");
        return 2;
    }
    const double before = PeakMiB();
    testsupport::RecordingHost host(QString::number(lines), path);
    host.keepPieces = false;
    const bool complete = analysis::RunAnalysis(host) == analysis::RunOutcome::ReportComplete;
    std::printf(
        "%d lines of %d MiB: peak resident memory %.0f MiB (%.0f MiB before the run), report of %lld characters\n",
        lines, mib, PeakMiB(), before, static_cast<long long>(host.results.size()));
    return complete ? 0 : 1;
}
