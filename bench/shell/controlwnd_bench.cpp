// One press of "Load Data" in the main window, 999 variables in 99 group
// factors, the open dialog answered by a stand-in: into an empty results area
// and into one that already holds 20 such reports. The report must appear at
// once in both.

#include "controlwnd.h"

#include "application.h"
#include "filetypes1.h"
#include "scripteddialogs.h"
#include "window.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {

constexpr int kVariables = 999;
constexpr int kFactors = 99;

void WriteLoadings(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    for (int i = 0; i < kVariables; ++i) {
        f.write(QStringLiteral("Item%1\tGroup%2\t%3\t%4\r\n")
                    .arg(i + 1)
                    .arg(i % kFactors + 1)
                    .arg(0.40 + 0.03 * (i % 10), 0, 'f', 3)
                    .arg(0.20 + 0.02 * (i % 15), 0, 'f', 3)
                    .toUtf8());
    }
}

void PressLoadData(ControlWnd& w) {
    QTest::mouseClick(w.calcBtn()->Widget(), Qt::LeftButton);
    QCoreApplication::processEvents();  // the area lays out and repaints
}

// Arg: the number of reports the area holds before the press.
void BM_LoadDataPress(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("loadings999.txt"));
    WriteLoadings(path);
    // Every press opens the dialog once, answered with the file; the run shows
    // no message.
    fwtest::ScriptedDialogs dialogs;

    ControlWnd& w = ControlWnd::Instance();
    w.VarFld()->SetText(QString::number(kVariables));
    QString earlier;
    if (state.range(0) > 0) {
        dialogs.AnswerOpen(path);
        PressLoadData(w);
        const QString one = w.resultsFld()->Text();
        for (int i = 0; i < state.range(0); ++i) earlier += one;
    }

    qsizetype reportSize = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.resultsFld()->SetText(earlier);
        dialogs.AnswerOpen(path);
        QCoreApplication::processEvents();
        state.ResumeTiming();

        PressLoadData(w);

        state.PauseTiming();
        reportSize = w.resultsFld()->Text().size() - earlier.size();
        state.ResumeTiming();
    }
    state.counters["report_chars"] = static_cast<double>(reportSize);
    state.counters["area_chars_before"] = static_cast<double>(earlier.size());

    if (!dialogs.Messages().isEmpty()) {
        state.SkipWithError(qPrintable(QStringLiteral("unexpected message: ") + dialogs.LastMessage()));
    }

    fw::DestroyImplicitWindows();
}
BENCHMARK(BM_LoadDataPress)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    fw::Runtime runtime(argc, argv);
    FileTypes1::Initialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fw::DestroyImplicitWindows();
    return EXIT_SUCCESS;
}
