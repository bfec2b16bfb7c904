#pragma once

// Printing: the Graphics of a print job, the styled-text printer, and the
// printer dialog (through an installable service, so tests can script it).
//
// The print loop of a program:
//
//     std::unique_ptr<fw::Graphics> g = fw::OpenPrinterDialog();
//     if (!g) return false;                                  // cancelled
//     auto stp = area.styledTextPrinter(*g, 612);
//     while (!stp->Eof()) {
//         stp->DrawBlock(0, 0, 720);
//         if (!stp->Eof()) g->NextPage();
//     }
//     // the job is finished when g is released

#include <QFont>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QTextDocument;

namespace fw {

// Drawing on the pages of a print job. Units are points (1/72 inch) measured
// from the top-left corner of the printable area.
class Graphics {
public:
    // Starts the job on `printer`. Raises IOException when the printer cannot
    // be started (for instance an output file that cannot be written).
    explicit Graphics(std::unique_ptr<QPrinter> printer);
    // Finishes the job.
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Ends the current page and starts a new one.
    void NextPage();

    // The printable area, in points.
    double Width() const;
    double Height() const;

    QPainter& Painter();
    QPrinter& Printer();
    // Device pixels per point.
    double DeviceScale() const;

    // Pages begun so far (1 + the NextPage calls), and the NextPage calls.
    int PageCount() const { return nextPageCalls_ + 1; }
    int NextPageCalls() const { return nextPageCalls_; }

private:
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    int nextPageCalls_ = 0;
};

// A Graphics printing to the PDF file `path` (A4, high resolution).
std::unique_ptr<Graphics> PdfGraphics(const QString& path);

// Lays a plain text out in a font at a width and draws it block by block.
// Each block holds the next whole lines that fit in the block's height; a line
// is never split across blocks (a single line taller than the block is drawn
// on its own, so every call advances).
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
        int block;       // block number in the document
        int lineInBlock; // line number in the block's layout
        double top;      // in device pixels, from the document's top
        double height;   // in device pixels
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
    virtual std::unique_ptr<Graphics> OpenPrinterDialog() = 0;
};

// Installs the service and returns the previous one. The caller keeps
// ownership; pass nullptr to remove it.
PrinterDialogService* SetPrinterDialogService(PrinterDialogService* service);
PrinterDialogService* CurrentPrinterDialogService();

// Shows the printer dialog through the installed service: the job's Graphics,
// or nullptr when cancelled. Raises NilObjectException when no service is
// installed.
std::unique_ptr<Graphics> OpenPrinterDialog();

}  // namespace fw
