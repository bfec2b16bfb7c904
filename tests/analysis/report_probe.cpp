// report_probe COUNT FILE
//
// Runs one press of "Load Data" without any window: the count field holds
// COUNT, the open-file dialog answers FILE ("-" cancels it) and the results
// area starts empty. Writes the text the run appended to standard output as
// UTF-8, one line "message: TEXT" per message box and a last line
// "buttons: save=S print=P clear=C" (1 enabled, 0 disabled, - untouched) to
// standard error. An exception gives "error: CLASS: MESSAGE" and exit status 1.

#include "analysisrun.h"
#include "dialogservice.h"
#include "exceptions.h"
#include "filetypes1.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

void WriteErr(const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
}

class ProbeDialogs : public fw::DialogService {
public:
    explicit ProbeDialogs(QString file) : file_(std::move(file)) {}
    void ShowMessage(const QString& text) override { WriteErr(QStringLiteral("message: ") + text); }
    fw::FolderItemPtr GetOpenFolderItem(const QString&, const QString&) override {
        if (file_ == QLatin1String("-")) return nullptr;
        return std::make_shared<fw::FolderItem>(file_);
    }
    fw::FolderItemPtr GetSaveFolderItem(const QString&, const QString&, const QString&) override {
        return nullptr;
    }

private:
    QString file_;
};

class ProbeHost : public analysis::AnalysisHost {
public:
    explicit ProbeHost(QString count) : count_(std::move(count)) {}
    QString CountText() override { return count_; }
    void FocusCount() override {}
    void AppendResult(const QString& piece) override {
        const QByteArray bytes = piece.toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    }
    void SetSaveEnabled(bool enabled) override { save_ = enabled; }
    void SetPrintEnabled(bool enabled) override { print_ = enabled; }
    void SetClearEnabled(bool enabled) override { clear_ = enabled; }

    QString Buttons() const {
        const auto state = [](const std::optional<bool>& s) {
            return !s ? QStringLiteral("-") : (*s ? QStringLiteral("1") : QStringLiteral("0"));
        };
        return QStringLiteral("buttons: save=%1 print=%2 clear=%3").arg(state(save_), state(print_), state(clear_));
    }

private:
    QString count_;
    std::optional<bool> save_, print_, clear_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        WriteErr(QStringLiteral("usage: report_probe COUNT FILE"));
        return 2;
    }
    ProbeDialogs dialogs(args.at(2));
    fw::SetDialogService(&dialogs);
    ProbeHost host(args.at(1));
    int status = 0;
    try {
        FileTypes1::_Initialize();
        analysis::RunAnalysis(host);
    } catch (const fw::RuntimeException& e) {
        WriteErr(QStringLiteral("error: %1: %2").arg(e.ClassName(), e.Message()));
        status = 1;
    } catch (const std::exception& e) {
        WriteErr(QStringLiteral("error: std::exception: %1").arg(QString::fromLocal8Bit(e.what())));
        status = 1;
    }
    std::fflush(stdout);
    WriteErr(host.Buttons());
    fw::SetDialogService(nullptr);
    return status;
}
