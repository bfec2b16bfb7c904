// Appending a run's worth of report lines, one piece at a time, to a text area
// that already holds 2 MB: the cost must follow the pieces, not the text that
// is there already.

#include "controls.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>

#include <memory>

namespace {

QString Line90() {
    // 88 characters and CR LF, as a report line.
    return QString(88, QLatin1Char('x')).replace(0, 12, QStringLiteral("    item1   ")) + QStringLiteral("\r\n");
}

QString Text(qsizetype bytes) {
    const QString line = Line90();
    QString text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes) text += line;
    return text;
}

// 1,000 lines of 90 characters appended one by one to an area holding
// `state.range(0)` bytes.
void BM_AppendThousandLines(benchmark::State& state) {
    const QString existing = Text(state.range(0));
    const QString line = Line90();
    for (auto _ : state) {
        state.PauseTiming();
        auto area = std::make_unique<fw::TextArea>();
        area->SetFontName(QStringLiteral("courier"));
        area->SetFontSize(10);
        area->SetHasHorizontalScrollbar(true);
        area->Widget()->resize(650, 500);
        area->Widget()->show();
        area->SetText(existing);
        QCoreApplication::processEvents();
        state.ResumeTiming();

        for (int i = 0; i < 1000; ++i) area->AppendText(line);
        QCoreApplication::processEvents();  // the area repaints and re-ranges its scroll bars

        state.PauseTiming();
        area.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AppendThousandLines)->Arg(0)->Arg(2 * 1024 * 1024)->Arg(8 * 1024 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
