/*
 * Runs poppler's command-line tools on a PDF and parses their output into word boxes, page texts
 * and information fields. Every public function goes through Run, so a missing tool, a timeout or
 * a failing exit all come back as nullopt.
 */
#include "pdftext.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace fwtest {

namespace {

// Looks the tool up on PATH and waits up to two minutes. Only a normal exit with code 0 yields
// standard output; standard error is dropped.
std::optional<QByteArray> Run(const QString& tool, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

QString Unescaped(QString text) {
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // &amp; goes last so that "&amp;lt;" becomes "&lt;" and not "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

}  // namespace

std::optional<std::vector<PdfPage>> PdfWords(const QString& pdf) {
    const std::optional<QByteArray> out =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!out) return std::nullopt;
    static const QRegularExpression item(
        QString::fromLatin1(R"re(<page width="([0-9.]+)" height="([0-9.]+)">|)re"
                            R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">)re"
                            R"re(([^<]*)</word>)re"));
    std::vector<PdfPage> pages;
    const QString text = QString::fromUtf8(*out);
    for (auto it = item.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Only the page branch fills group 1. A word matched before any page tag is dropped.
        if (m.capturedLength(1) > 0) {
            pages.push_back(PdfPage{QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
        } else if (!pages.empty()) {
            const QPointF topLeft(m.captured(3).toDouble(), m.captured(4).toDouble());
            const QPointF bottomRight(m.captured(5).toDouble(), m.captured(6).toDouble());
            // For example xMin="1" yMin="2" xMax="3" yMax="4" around a&amp;b gives the word "a&b"
            // in the box from (1,2) to (3,4).
            pages.back().words.push_back(PdfWord{Unescaped(m.captured(7)), QRectF(topLeft, bottomRight)});
        }
    }
    return pages;
}

std::optional<QStringList> PdfLayoutPages(const QString& pdf) {
    const std::optional<QByteArray> out =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!out) return std::nullopt;
    // Pages end with a form feed.
    QStringList pages = QString::fromUtf8(*out).split(QLatin1Char('\f'));
    // The form feed after the last page leaves an empty last piece, which is removed.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

std::optional<QString> PdfInfoField(const QString& pdf, const QString& field) {
    const std::optional<QByteArray> out = Run(QStringLiteral("pdfinfo"), {pdf});
    if (!out) return std::nullopt;
    for (const QString& line : QString::fromUtf8(*out).split(QLatin1Char('\n'))) {
        if (line.startsWith(field + QLatin1Char(':'))) return line.mid(field.size() + 1).trimmed();
    }
    // A successful run without the field gives an empty string, not nullopt.
    return QString();
}

QString WithoutSpace(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace()) out.append(c);
    }
    return out;
}

}  // namespace fwtest
