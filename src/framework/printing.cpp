#include "printing.h"

#include "exceptions.h"
#include "fileinfo_p.h"
#include "guard.h"
#include "safefile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintEngine>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <exception>

#if defined(LUMIVAR_HAVE_CUPS)
#include <cups/cups.h>
#endif

namespace fw {

namespace {
PrinterDialogService* g_printerService = nullptr;

// The key under which Qt's printer dialog leaves the print system's job
// options on the printer's engine (name, value, name, value, ...).
constexpr auto kSystemOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

#if defined(LUMIVAR_HAVE_CUPS)

// ------------------------------------------------------------------ CUPS

// The reason the print system gave for its last failure, without a final
// full stop.
// When only the HTTP exchange failed, its status says more.
QString SystemReason(http_status_t status = HTTP_STATUS_NONE) {
    QString reason = QString::fromUtf8(cupsLastErrorString()).trimmed();
    if ((reason.isEmpty() || cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) && status != HTTP_STATUS_NONE &&
        status != HTTP_STATUS_CONTINUE) {
        reason = QString::fromUtf8(httpStatus(status));
    }
    while (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
    return reason.isEmpty() ? QStringLiteral("the print service gave no reason") : reason;
}

// True when the print service answers at all: a service that is not running
// is worth saying so, where libcups reports only a printer it cannot find.
bool ServiceAnswers() {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr);
    if (http == nullptr) return false;
    httpClose(http);
    return true;
}

// A printer's name is its queue, optionally followed by "/instance".
struct QueueName {
    explicit QueueName(const QString& printer)
        : queue(printer.section(QLatin1Char('/'), 0, 0).toUtf8()),
          instance(printer.section(QLatin1Char('/'), 1).toUtf8()) {}
    QByteArray queue;
    QByteArray instance;
};

// Raises IOException unless the print service knows the printer.
void CheckPrinter(const QString& printer) {
    const QueueName name(printer);
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.queue.constData(),
                                         name.instance.isEmpty() ? nullptr : name.instance.constData());
    if (dest == nullptr) {
        const QString reason = SystemReason();
        throw IOException(QStringLiteral("The printer %1 cannot be used: %2.")
                              .arg(detail::Quoted(printer),
                                   ServiceAnswers() ? reason : QStringLiteral("the print service does not answer")));
    }
    cupsFreeDests(1, dest);
}

class JobOptions {
public:
    JobOptions() = default;
    ~JobOptions() { cupsFreeOptions(count_, options_); }
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;

    void Add(const QString& name, const QString& value) {
        count_ = cupsAddOption(name.toUtf8().constData(), value.toUtf8().constData(), count_, &options_);
    }
    int Count() const { return count_; }
    cups_option_t* Options() const { return options_; }

private:
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

// Every choice of the dialog as a job option: the paper, copies, collation,
// two-sided printing, orientation, the page range, and whatever further
// options the dialog set (those last, so they win).
void FillOptions(const PrintSettings& s, JobOptions& options) {
    options.Add(QStringLiteral("media"), s.pageLayout.pageSize().key());
    if (s.copies > 1) {
        options.Add(QStringLiteral("copies"), QString::number(s.copies));
        if (s.collate) options.Add(QStringLiteral("Collate"), QStringLiteral("True"));
    }
    const bool portrait = s.pageLayout.orientation() == QPageLayout::Portrait;
    switch (s.duplex) {
    case PrintSettings::Duplex::None: options.Add(QStringLiteral("sides"), QStringLiteral("one-sided")); break;
    case PrintSettings::Duplex::Auto:
        options.Add(QStringLiteral("sides"),
                    portrait ? QStringLiteral("two-sided-long-edge") : QStringLiteral("two-sided-short-edge"));
        break;
    case PrintSettings::Duplex::LongSide:
        options.Add(QStringLiteral("sides"), QStringLiteral("two-sided-long-edge"));
        break;
    case PrintSettings::Duplex::ShortSide:
        options.Add(QStringLiteral("sides"), QStringLiteral("two-sided-short-edge"));
        break;
    }
    if (!portrait) options.Add(QStringLiteral("landscape"), QString());
    if (!s.pageRanges.isEmpty()) options.Add(QStringLiteral("page-ranges"), s.pageRanges.toString());
    for (qsizetype i = 0; i + 1 < s.systemOptions.size(); i += 2)
        options.Add(s.systemOptions[i], s.systemOptions[i + 1]);
}

// Hands the PDF to the print service as one job and checks every step.
void SubmitJob(const PrintSettings& s, const QByteArray& pdf) {
    const QueueName name(s.printerName);
    const QByteArray title = s.title.toUtf8();
    JobOptions options;
    FillOptions(s, options);

    const int job =
        cupsCreateJob(CUPS_HTTP_DEFAULT, name.queue.constData(), title.constData(), options.Count(), options.Options());
    if (job <= 0) {
        throw IOException(QStringLiteral("The printer %1 did not take the print job: %2.")
                              .arg(detail::Quoted(s.printerName), SystemReason()));
    }
    const auto fail = [&](http_status_t status) {
        const QString reason = SystemReason(status);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.queue.constData(), job, 0);
        throw IOException(QStringLiteral("The print job could not be sent to the printer %1: %2.")
                              .arg(detail::Quoted(s.printerName), reason));
    };
    http_status_t status =
        cupsStartDocument(CUPS_HTTP_DEFAULT, name.queue.constData(), job, title.constData(), CUPS_FORMAT_PDF, 1);
    if (status != HTTP_STATUS_CONTINUE) fail(status);
    status = cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), static_cast<size_t>(pdf.size()));
    if (status != HTTP_STATUS_CONTINUE) fail(status);
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.queue.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        fail(HTTP_STATUS_NONE);
    }
}

#else

// ------------------------------------------------- Qt's own print engine

QPrinter::DuplexMode QtDuplex(PrintSettings::Duplex duplex) {
    switch (duplex) {
    case PrintSettings::Duplex::None: return QPrinter::DuplexNone;
    case PrintSettings::Duplex::Auto: return QPrinter::DuplexAuto;
    case PrintSettings::Duplex::LongSide: return QPrinter::DuplexLongSide;
    case PrintSettings::Duplex::ShortSide: return QPrinter::DuplexShortSide;
    }
    return QPrinter::DuplexNone;
}

// A printer on Qt's native engine (the Windows spooler, for one), set up with
// every choice of the dialog. That engine reports little beyond a job that
// cannot start.
std::unique_ptr<QPrinter> NativePrinter(const PrintSettings& s) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(s.printerName);
    if (printer->printerName() != s.printerName) {
        throw IOException(
            QStringLiteral("The printer %1 cannot be used: it does not exist.").arg(detail::Quoted(s.printerName)));
    }
    printer->setDocName(s.title);
    printer->setPageLayout(s.pageLayout);
    printer->setCopyCount(s.copies);
    printer->setCollateCopies(s.collate);
    printer->setDuplex(QtDuplex(s.duplex));
    if (!s.pageRanges.isEmpty()) {
        printer->setPrintRange(QPrinter::PageRange);
        printer->setPageRanges(s.pageRanges);
    }
    return printer;
}

#endif

bool ToPrinter(const PrintSettings& s) { return s.outputFile.isEmpty(); }

}  // namespace

// --------------------------------------------------------- PrintSettings

PrintSettings PrintSettingsOf(const QPrinter& printer) {
    PrintSettings s;
    s.title = printer.docName();
    s.outputFile = printer.outputFileName();
    if (s.outputFile.isEmpty()) s.printerName = printer.printerName();
    s.pageLayout = printer.pageLayout();
    s.resolution = printer.resolution();
    s.copies = printer.copyCount();
    s.collate = printer.collateCopies();
    switch (printer.duplex()) {
    case QPrinter::DuplexNone: s.duplex = PrintSettings::Duplex::None; break;
    case QPrinter::DuplexAuto: s.duplex = PrintSettings::Duplex::Auto; break;
    case QPrinter::DuplexLongSide: s.duplex = PrintSettings::Duplex::LongSide; break;
    case QPrinter::DuplexShortSide: s.duplex = PrintSettings::Duplex::ShortSide; break;
    }
    if (printer.printRange() == QPrinter::PageRange) s.pageRanges = printer.pageRanges();
    if (QPrintEngine* engine = printer.printEngine())
        s.systemOptions = engine->property(kSystemOptionsKey).toStringList();
    return s;
}

// --------------------------------------------------------------- Graphics

Graphics::Graphics(PrintSettings settings)
    : settings_(std::move(settings)), exceptionsAtStart_(std::uncaught_exceptions()) {
    if (settings_.outputFile.isEmpty() && settings_.printerName.isEmpty()) {
        throw IOException(QStringLiteral("Printing could not be started: no printer and no file was chosen."));
    }
    if (settings_.resolution <= 0) settings_.resolution = 1200;

    if (!ToPrinter(settings_)) {
        // Made now, so a file that cannot be created is reported before any
        // page is drawn; filled and put in place by Finish.
        file_ = std::make_unique<SafeFileWriter>(settings_.outputFile);
    }
#if defined(LUMIVAR_HAVE_CUPS)
    else {
        CheckPrinter(settings_.printerName);
    }
#else
    if (ToPrinter(settings_)) device_ = NativePrinter(settings_);
#endif

    if (!device_) {
        pdf_ = std::make_unique<QBuffer>();
        pdf_->open(QIODevice::WriteOnly);
        auto writer = std::make_unique<QPdfWriter>(pdf_.get());
        writer->setResolution(settings_.resolution);
        writer->setPageLayout(settings_.pageLayout);
        writer->setTitle(settings_.title);
        device_ = std::move(writer);
    }
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(device_.get())) {
        throw IOException(ToPrinter(settings_)
                              ? QStringLiteral("Printing could not be started on the printer %1.")
                                    .arg(detail::Quoted(settings_.printerName))
                              : QStringLiteral("Printing could not be started: the file %1 cannot be written.")
                                    .arg(detail::Quoted(settings_.outputFile)));
    }
    printable_ = device_->pageLayout().paintRect(QPageLayout::Point);
    painter_->scale(DeviceScale(), DeviceScale());
}

Graphics::~Graphics() {
    if (finished_) return;
    if (std::uncaught_exceptions() > exceptionsAtStart_) {
        // Released on the way out of a failure, which is reported already.
        Drop();
        return;
    }
    try {
        Finish();
    } catch (...) {
        UnhandledException(std::current_exception());
    }
}

void Graphics::Drop() noexcept {
    finished_ = true;
#if !defined(LUMIVAR_HAVE_CUPS)
    // Ending the painter would send a native printer's job.
    if (auto* printer = dynamic_cast<QPrinter*>(device_.get())) printer->abort();
#endif
    if (painter_ && painter_->isActive()) painter_->end();
    try {
        if (file_) file_->Discard();
    } catch (...) {
        // Nothing of it is in the target's place; what is left is a temporary.
    }
}

void Graphics::Finish() {
    if (finished_) return;
    finished_ = true;
    const bool ended = painter_->end();
    if (!ended) {
        if (file_) file_->Discard();
        throw IOException(ToPrinter(settings_)
                              ? QStringLiteral("The print job could not be completed on the printer %1.")
                                    .arg(detail::Quoted(settings_.printerName))
                              : QStringLiteral("The file %1 could not be written: the PDF could not be completed.")
                                    .arg(detail::Quoted(settings_.outputFile)));
    }
    Deliver();
}

void Graphics::Deliver() {
    if (file_) {
        file_->Write(pdf_->data());
        file_->Commit();
        return;
    }
#if defined(LUMIVAR_HAVE_CUPS)
    SubmitJob(settings_, pdf_->data());
#endif
    // Without CUPS the native engine delivered the job as the painter ended.
}

void Graphics::NextPage() {
    if (!device_->newPage()) throw IOException(QStringLiteral("The printer could not start a new page."));
    ++nextPageCalls_;
    painter_->resetTransform();
    painter_->scale(DeviceScale(), DeviceScale());
}

double Graphics::Width() const { return printable_.width(); }
double Graphics::Height() const { return printable_.height(); }
QPainter& Graphics::Painter() { return *painter_; }
QPaintDevice& Graphics::Device() { return *device_; }
double Graphics::DeviceScale() const { return settings_.resolution / 72.0; }

std::unique_ptr<Graphics> PdfGraphics(const QString& path) {
    PrintSettings s;
    s.outputFile = path;
    s.pageLayout =
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36), QPageLayout::Point);
    s.resolution = 1200;
    return std::make_unique<Graphics>(std::move(s));
}

// ------------------------------------------------------ StyledTextPrinter

StyledTextPrinter::StyledTextPrinter(Graphics& graphics, const QString& text, const QFont& font, double width)
    : graphics_(graphics), document_(std::make_unique<QTextDocument>()) {
    const double scale = graphics.DeviceScale();
    // Wider than the paper's printable area would lose the ends of lines.
    width = std::min(width, graphics.Width());
    // Laid out in the device's own pixels, so the font has its size in points
    // on paper.
    document_->documentLayout()->setPaintDevice(&graphics.Device());
    document_->setDocumentMargin(0);
    document_->setDefaultFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(QFontMetricsF(font, &graphics.Device()).horizontalAdvance(QLatin1Char(' ')) * 8);
    document_->setDefaultTextOption(option);
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    document_->setPlainText(plain);
    document_->setTextWidth(width * scale);

    QAbstractTextDocumentLayout* layout = document_->documentLayout();
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        QTextLayout* blockLayout = block.layout();
        for (int i = 0; i < blockLayout->lineCount(); ++i) {
            const QTextLine line = blockLayout->lineAt(i);
            lines_.push_back(Line{block.blockNumber(), i, origin.y() + line.y(), line.height()});
        }
    }
}

StyledTextPrinter::~StyledTextPrinter() = default;

void StyledTextPrinter::DrawBlock(double x, double y, double height) {
    ++drawBlockCalls_;
    if (Eof()) return;
    const double scale = graphics_.DeviceScale();
    // A block that would run past the bottom of the printable area ends there.
    height = std::min(height, graphics_.Height() - y);
    const double limit = height * scale;
    const double top = lines_[next_].top;
    std::size_t end = next_;
    // Whole lines only; a small tolerance absorbs rounding of the layout.
    while (end < lines_.size() && lines_[end].top + lines_[end].height - top <= limit + 0.01) ++end;
    if (end == next_) end = next_ + 1;  // a line taller than the block goes alone

    QPainter& painter = graphics_.Painter();
    painter.save();
    painter.translate(x, y);
    painter.scale(1.0 / scale, 1.0 / scale);
    QAbstractTextDocumentLayout* layout = document_->documentLayout();
    for (std::size_t i = next_; i < end; ++i) {
        const QTextBlock block = document_->findBlockByNumber(lines_[i].block);
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        block.layout()->lineAt(lines_[i].lineInBlock).draw(&painter, QPointF(origin.x(), origin.y() - top));
    }
    painter.restore();
    next_ = end;
}

// ---------------------------------------------------------------- service

PrinterDialogService* SetPrinterDialogService(PrinterDialogService* service) {
    PrinterDialogService* previous = g_printerService;
    g_printerService = service;
    return previous;
}

PrinterDialogService* CurrentPrinterDialogService() { return g_printerService; }

std::unique_ptr<Graphics> OpenPrinterDialog(const QString& jobTitle) {
    return Deref(g_printerService, "printer dialog service").OpenPrinterDialog(jobTitle);
}

}  // namespace fw
