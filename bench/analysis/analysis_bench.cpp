// One whole press of "Load Data": the count, reading and splitting the
// loadings file, grouping, every index and the report text appended piece by
// piece. The input file is written once into a temporary folder.

#include "analysisrun.h"
#include "recordinghost.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using testsupport::RecordingHost;

// n variables spread over k groups, with loadings of three decimals.
QString WriteInput(const QTemporaryDir& dir, int n, int k) {
    QString path = dir.filePath(QStringLiteral("loadings_%1_%2.txt").arg(n).arg(k));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    QByteArray bytes;
    for (int i = 0; i < n; ++i) {
        const int g = 300 + (i * 37) % 600;
        const int s = 50 + (i * 53) % 400;
        bytes += QStringLiteral("item%1\tgroup%2\t.%3\t.%4\n")
                     .arg(i + 1)
                     .arg(i % k + 1)
                     .arg(g)
                     .arg(s, 3, 10, QLatin1Char('0'))
                     .toUtf8();
    }
    file.write(bytes);
    return path;
}

void BM_WholeRun(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int k = static_cast<int>(state.range(1));
    QTemporaryDir dir;
    const QString path = WriteInput(dir, n, k);
    qsizetype reportSize = 0;
    bool complete = true;
    for (auto _ : state) {
        RecordingHost host(QString::number(n), path);
        host.keepPieces = false;
        complete = analysis::RunAnalysis(host) == analysis::RunOutcome::ReportComplete && complete;
        reportSize = host.results.size();
        benchmark::DoNotOptimize(host.results.constData());
    }
    if (!complete || reportSize == 0) state.SkipWithError("the run did not produce a report");
    state.counters["report_chars"] = static_cast<double>(reportSize);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * reportSize * 2);
}

BENCHMARK(BM_WholeRun)->Args({999, 99})->Args({250, 25})->Args({100, 10})->Unit(benchmark::kMicrosecond);

// The same run on a file of about 100 MB whose first 999 lines are the
// loadings: only those lines are read, whatever follows them.
void BM_WholeRunOnALargeFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = WriteInput(dir, 999, 99);
    {
        QFile file(path);
        if (!file.open(QIODevice::Append)) return state.SkipWithError("the input could not be written");
        const QByteArray block = QByteArray(99, 'z').append('\n').repeated(10000);
        for (int i = 0; i < 100; ++i) file.write(block);
    }
    bool complete = true;
    for (auto _ : state) {
        RecordingHost host(QStringLiteral("999"), path);
        host.keepPieces = false;
        complete = analysis::RunAnalysis(host) == analysis::RunOutcome::ReportComplete && complete;
        benchmark::DoNotOptimize(host.results.constData());
    }
    if (!complete) state.SkipWithError("the run did not produce a report");
    state.counters["file_mb"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}

BENCHMARK(BM_WholeRunOnALargeFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
