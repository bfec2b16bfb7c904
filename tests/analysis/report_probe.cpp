// report_probe COUNT FILE
//
// Runs one press of "Load Data" without any window: the count field holds
// COUNT, the open-file dialog answers FILE ("-" cancels it) and the results
// area starts empty. Writes the text the run appended to standard output as
// UTF-8, one line "message: TEXT" per message box and a last line
// "buttons: save=S print=P clear=C" (1 enabled, 0 disabled, - untouched) to
// standard error. An exception gives "error: CLASS: MESSAGE" and exit status 1.

#include "analysisrun.h"
#include "exceptions.h"
#include "recordinghost.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

void Write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

void WriteErr(const QString& line) { Write(stderr, line + QLatin1Char('\n')); }

QString Buttons(const testsupport::RecordingHost& host) {
    const auto state = [](const std::optional<bool>& s) {
        return !s ? QStringLiteral("-") : (*s ? QStringLiteral("1") : QStringLiteral("0"));
    };
    return QStringLiteral("buttons: save=%1 print=%2 clear=%3")
        .arg(state(host.save), state(host.print), state(host.clear));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        WriteErr(QStringLiteral("usage: report_probe COUNT FILE"));
        return 2;
    }
    const QString& file = args.at(2);
    testsupport::RecordingHost host(args.at(1), file == QLatin1String("-") ? std::nullopt : std::optional(file));
    int status = 0;
    QString error;
    try {
        analysis::RunAnalysis(host);
    } catch (const fw::RuntimeException& e) {
        error = QStringLiteral("error: %1: %2").arg(e.ClassName(), e.Message());
        status = 1;
    } catch (const std::exception& e) {
        error = QStringLiteral("error: std::exception: %1").arg(QString::fromLocal8Bit(e.what()));
        status = 1;
    }
    Write(stdout, host.results);
    std::fflush(stdout);
    // A run shows at most one message and then ends, so no message follows an error.
    for (const QString& message : host.messages) WriteErr(QStringLiteral("message: ") + message);
    if (status != 0) WriteErr(error);
    WriteErr(Buttons(host));
    return status;
}
