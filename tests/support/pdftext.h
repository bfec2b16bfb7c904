#pragma once

// Reading a printed PDF back with poppler's tools (pdftotext, pdfinfo): its
// text, every word with its box on the page, and fields of its information.
// Each returns nullopt when the tool is missing or cannot read the file.

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fwtest {

struct PdfWord {
    QString text;
    QRectF box;  // in points, from the page's top-left corner
};

struct PdfPage {
    QSizeF size;  // in points
    std::vector<PdfWord> words;
};

// The words of every page with their boxes (pdftotext -bbox).
std::optional<std::vector<PdfPage>> PdfWords(const QString& pdf);

// The text of every page laid out as printed (pdftotext -layout).
std::optional<QStringList> PdfLayoutPages(const QString& pdf);

// One field of pdfinfo's report, such as "Title".
std::optional<QString> PdfInfoField(const QString& pdf, const QString& field);

// `text` without any white space: what must come back from a printout whose
// lines were wrapped and laid out anew.
QString WithoutSpace(const QString& text);

}  // namespace fwtest
