#pragma once

// Printing: the Graphics of a print job, the styled-text printer, and the
// printer dialog (through an installable service, so tests can script it).
//
// The print loop of a program:
//
//     std::unique_ptr<fw::Graphics> g = fw::OpenPrinterDialog(title);
//     if (!g) return false;                                  // cancelled
//     auto stp = area.styledTextPrinter(*g, 612);
//     while (!stp->Eof()) {
//         stp->DrawBlock(0, 0, 720);
//         if (!stp->Eof()) g->NextPage();
//     }
//     // the job is finished when g is released
//
// A job is drawn into a PDF held in memory. Only when the last page is done
// does it go where the user sent it: written whole to the chosen PDF file, or
// handed to the print system (CUPS), whose answer to every step is checked. So
// a job that cannot be completed is reported, never lost in silence, and an
// earlier file of the same name stays as it was. Where the framework is built
// without CUPS, a printer's job is drawn on Qt's own print engine instead.

#include <QFont>
#include <QPageLayout>
#include <QPageRanges>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QBuffer;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QPrinter;
class QTextDocument;

namespace fw {

class SafeFileWriter;

// What the user chose in the printer dialog: where the job goes and how.
struct PrintSettings {
    enum class Duplex { None, Auto, LongSide, ShortSide };

    // The job's name in the print queue, and the title of a PDF.
    QString title;
    // The PDF file to write; empty when the job goes to a printer.
    QString outputFile;
    // The printer, when there is no output file.
    QString printerName;
    // Paper, orientation and printable margins.
    QPageLayout pageLayout;
    // Device pixels per inch of the pages drawn.
    int resolution = 1200;
    int copies = 1;
    bool collate = false;
    Duplex duplex = Duplex::None;
    // The pages to print; empty for all of them.
    QPageRanges pageRanges;
    // Further job options of the print system that the dialog set, as
    // name, value, name, value, ...
    QStringList systemOptions;
};

// The choices that a printer dialog left on `printer`.
PrintSettings PrintSettingsOf(const QPrinter& printer);

// Drawing on the pages of a print job. Units are points (1/72 inch) measured
// from the top-left corner of the printable area.
class Graphics {
public:
    // Starts the job. Raises IOException when it cannot start: no file or
    // printer chosen, a PDF file that cannot be created where it was asked
    // for, or a printer that does not exist or whose print service cannot be
    // reached. The message names the file or the printer.
    explicit Graphics(PrintSettings settings);
    // Finishes the job unless Finish() was called. A destructor cannot raise,
    // so a failure then goes to the unhandled-exception routine, which shows
    // it to the user. When the Graphics is released because another exception
    // is on its way, the job is dropped: nothing is printed or written.
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Ends the current page and starts a new one.
    void NextPage();

    // Ends the job: writes the PDF file whole, or hands the job to the printer.
    // Raises IOException naming the file or the printer when that fails; an
    // earlier file of that name then stays as it was. Later calls do nothing.
    void Finish();

    // The printable area, in points.
    double Width() const;
    double Height() const;

    QPainter& Painter();
    // The device the pages are drawn on.
    QPaintDevice& Device();
    const PrintSettings& Settings() const { return settings_; }
    // Device pixels per point.
    double DeviceScale() const;

    // Pages begun so far (1 + the NextPage calls), and the NextPage calls.
    int PageCount() const { return nextPageCalls_ + 1; }
    int NextPageCalls() const { return nextPageCalls_; }

private:
    void Drop() noexcept;
    void Deliver();

    PrintSettings settings_;
    std::unique_ptr<QBuffer> pdf_;  // the pages drawn, as a PDF
    std::unique_ptr<SafeFileWriter> file_;
    std::unique_ptr<QPagedPaintDevice> device_;
    std::unique_ptr<QPainter> painter_;
    QRectF printable_;  // in points
    int nextPageCalls_ = 0;
    int exceptionsAtStart_ = 0;
    bool finished_ = false;
};

// A Graphics printing to the PDF file `path`: A4, margins of half an inch,
// high resolution.
std::unique_ptr<Graphics> PdfGraphics(const QString& path);

// Lays a plain text out in a font at a width and draws it block by block.
// Each block holds the next whole lines that fit in the block's height; a line
// is never split across blocks (a single line taller than the block is drawn
// on its own, so every call advances).
//
// Nothing is drawn outside the printable area: the text wraps at the smaller
// of `width` and the printable width, and a block ends at the bottom of the
// printable area when that comes before `height`.
class StyledTextPrinter {
public:
    StyledTextPrinter(Graphics& graphics, const QString& text, const QFont& font, double width);
    ~StyledTextPrinter();
    StyledTextPrinter(const StyledTextPrinter&) = delete;
    StyledTextPrinter& operator=(const StyledTextPrinter&) = delete;

    // Draws the next lines that fit in `height` points at x, y (points) on the
    // current page and moves past them.
    void DrawBlock(double x, double y, double height);
    // True once every line has been drawn.
    bool Eof() const { return next_ >= lines_.size(); }

    std::size_t LineCount() const { return lines_.size(); }
    // The number of lines drawn so far.
    std::size_t LinesDrawn() const { return next_; }
    int DrawBlockCalls() const { return drawBlockCalls_; }

private:
    struct Line {
        int block;        // block number in the document
        int lineInBlock;  // line number in the block's layout
        double top;       // in device pixels, from the document's top
        double height;    // in device pixels
    };

    Graphics& graphics_;
    std::unique_ptr<QTextDocument> document_;
    std::vector<Line> lines_;
    std::size_t next_ = 0;
    int drawBlockCalls_ = 0;
};

// The printer dialog. The runtime installs one on Qt's dialog; tests install
// a scripted one.
class PrinterDialogService {
public:
    virtual ~PrinterDialogService() = default;
    // The Graphics of the chosen printer, or nullptr when the user cancels.
    // `jobTitle` names the job in print queues and PDF files.
    virtual std::unique_ptr<Graphics> OpenPrinterDialog(const QString& jobTitle) = 0;
};

// Installs the service and returns the previous one. The caller keeps
// ownership; pass nullptr to remove it.
PrinterDialogService* SetPrinterDialogService(PrinterDialogService* service);
PrinterDialogService* CurrentPrinterDialogService();

// Shows the printer dialog through the installed service: the job's Graphics,
// or nullptr when cancelled. Raises NilObjectException when no service is
// installed.
std::unique_ptr<Graphics> OpenPrinterDialog(const QString& jobTitle = QString());

}  // namespace fw
