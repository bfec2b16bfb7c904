#include "printing.h"

#include "exceptions.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace fw {

namespace {
PrinterDialogService* g_printerService = nullptr;
}

// --------------------------------------------------------------- Graphics

Graphics::Graphics(std::unique_ptr<QPrinter> printer)
    : printer_(std::move(printer)), painter_(std::make_unique<QPainter>()) {
    if (!printer_) throw NilObjectException(QStringLiteral("The printer does not exist."));
    if (!painter_->begin(printer_.get())) {
        const QString file = printer_->outputFileName();
        throw IOException(file.isEmpty()
                              ? QStringLiteral("Printing could not be started on the printer \"%1\".")
                                    .arg(printer_->printerName())
                              : QStringLiteral("Printing could not be started: the file \"%1\" cannot be written.")
                                    .arg(file));
    }
    painter_->scale(DeviceScale(), DeviceScale());
}

Graphics::~Graphics() {
    if (painter_ && painter_->isActive()) painter_->end();
}

void Graphics::NextPage() {
    if (!printer_->newPage()) throw IOException(QStringLiteral("The printer could not start a new page."));
    ++nextPageCalls_;
    painter_->resetTransform();
    painter_->scale(DeviceScale(), DeviceScale());
}

double Graphics::Width() const { return printer_->pageRect(QPrinter::Point).width(); }
double Graphics::Height() const { return printer_->pageRect(QPrinter::Point).height(); }
QPainter& Graphics::Painter() { return *painter_; }
QPrinter& Graphics::Printer() { return *printer_; }
double Graphics::DeviceScale() const { return printer_->resolution() / 72.0; }

std::unique_ptr<Graphics> PdfGraphics(const QString& path) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                       QMarginsF(36, 36, 36, 36), QPageLayout::Point));
    return std::make_unique<Graphics>(std::move(printer));
}

// ------------------------------------------------------ StyledTextPrinter

StyledTextPrinter::StyledTextPrinter(Graphics& graphics, const QString& text, const QFont& font, double width)
    : graphics_(graphics), document_(std::make_unique<QTextDocument>()) {
    const double scale = graphics.DeviceScale();
    // Laid out in the printer's own pixels, so the font has its size in points
    // on paper.
    document_->documentLayout()->setPaintDevice(&graphics.Printer());
    document_->setDocumentMargin(0);
    document_->setDefaultFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(QFontMetricsF(font, &graphics.Printer()).horizontalAdvance(QLatin1Char(' ')) * 8);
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

std::unique_ptr<Graphics> OpenPrinterDialog() {
    return Deref(g_printerService, "printer dialog service").OpenPrinterDialog();
}

}  // namespace fw
