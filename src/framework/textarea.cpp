#include "controls.h"

#include "printing.h"
#include "widgets_p.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace fw {

namespace {

// CR LF and lone CR become LF, the widget's own line end.
QString ToWidgetLineEnds(const QString& text) {
    if (!text.contains(QLatin1Char('\r'))) return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            out.append(QLatin1Char('\n'));
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

}  // namespace

TextArea::TextArea() : TextEdit(new QPlainTextEdit) {
    Editor()->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Editor()->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    ApplyColours();
    UpdateScrollBars();
    SetAllowTabs(false);
}

QPlainTextEdit* TextArea::Editor() const { return static_cast<QPlainTextEdit*>(Widget()); }

QList<QWidget*> TextArea::MouseWidgets() const {
    QList<QWidget*> list;
    if (Editor() != nullptr) {
        list.append(Editor());
        list.append(Editor()->viewport());
    }
    return list;
}

QString TextArea::Text() const {
    // The document separates paragraphs with U+2029 and may hold line
    // separators U+2028 (Shift+Return); both read back as CR LF.
    const QString raw = Editor()->document()->toRawText();
    QString out;
    out.reserve(raw.size() + raw.size() / 16 + 16);
    for (const QChar c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QLatin1Char('\n')) {
            out.append(QLatin1String("\r\n"));
        } else {
            out.append(c);
        }
    }
    return out;
}

void TextArea::SetText(const QString& text) { Editor()->setPlainText(ToWidgetLineEnds(text)); }

void TextArea::AppendText(const QString& text) {
    if (text.isEmpty()) return;
    QTextDocument* doc = Editor()->document();
    QString piece = text;
    // A CR LF split between two pieces stays one line end.
    if (piece.startsWith(QLatin1Char('\n')) && lastAppendEndedWithCR_ &&
        doc->characterCount() == characterCountAfterAppend_) {
        piece.remove(0, 1);
    }
    lastAppendEndedWithCR_ = piece.endsWith(QLatin1Char('\r'));
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ToWidgetLineEnds(piece));
    characterCountAfterAppend_ = doc->characterCount();
}

std::int64_t TextArea::LineCount() const { return Editor()->document()->blockCount(); }

// The vertical scroll bar counts the lines as the area shows them: with
// wrapping, a long line takes several. A line of the text is a block.
std::int64_t TextArea::ScrollPosition() const {
    const QTextBlock top = Editor()->document()->findBlockByLineNumber(Editor()->verticalScrollBar()->value());
    return top.isValid() ? top.blockNumber() : 0;
}

void TextArea::SetScrollPosition(std::int64_t line) {
    QTextDocument* doc = Editor()->document();
    const int number = static_cast<int>(std::clamp<std::int64_t>(line, 0, doc->blockCount() - 1));
    // The scroll bar's range ends where the last line is at the bottom: a
    // line near the end goes as high as that allows.
    Editor()->verticalScrollBar()->setValue(doc->findBlockByNumber(number).firstLineNumber());
}

std::int64_t TextArea::ScrollPositionX() const { return Editor()->horizontalScrollBar()->value(); }

void TextArea::SetScrollPositionX(std::int64_t pixels) {
    QScrollBar* bar = Editor()->horizontalScrollBar();
    bar->setValue(static_cast<int>(std::clamp<std::int64_t>(pixels, bar->minimum(), bar->maximum())));
}

void TextArea::SetHasBorder(bool v) {
    hasBorder_ = v;
    Editor()->setFrameShape(v ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TextArea::SetReadOnly(bool v) {
    readOnly_ = v;
    Editor()->setReadOnly(v);
}

void TextArea::SetTextAlignment(std::int64_t alignment) {
    // A plain-text area shows its lines from the left; the value is kept.
    switch (alignment) {
    case 1: alignment_ = TextAlignment::Left; break;
    case 2: alignment_ = TextAlignment::Center; break;
    case 3: alignment_ = TextAlignment::Right; break;
    default: alignment_ = TextAlignment::Default; break;
    }
}

void TextArea::SetMaximumCharactersAllowed(std::int64_t n) { maximumCharacters_ = n; }

void TextArea::SetAllowTabs(bool v) {
    TextEdit::SetAllowTabs(v);
    // Without tabs, Tab moves the focus on.
    Editor()->setTabChangesFocus(!v);
}

void TextArea::SetHasHorizontalScrollbar(bool v) {
    hasHorizontalScrollbar_ = v;
    UpdateScrollBars();
}

void TextArea::SetHasVerticalScrollbar(bool v) {
    hasVerticalScrollbar_ = v;
    UpdateScrollBars();
}

void TextArea::UpdateScrollBars() {
    // Without a horizontal scroll bar the lines wrap at the area's width.
    Editor()->setLineWrapMode(hasHorizontalScrollbar_ ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    Editor()->setHorizontalScrollBarPolicy(hasHorizontalScrollbar_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    Editor()->setVerticalScrollBarPolicy(hasVerticalScrollbar_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

QFont TextArea::ShownFont() const { return Editor()->font(); }

std::unique_ptr<StyledTextPrinter> TextArea::styledTextPrinter(Graphics& g, double width) const {
    return std::make_unique<StyledTextPrinter>(g, Text(), ShownFont(), width);
}

bool TextArea::SetProperty(const PropertyEntry& e) {
    PropertyDispatch d(e);
    d.On("HasHorizontalScrollbar", [&] { SetHasHorizontalScrollbar(e.AsBoolean()); })
        .On("HasVerticalScrollbar", [&] { SetHasVerticalScrollbar(e.AsBoolean()); })
        .On("MultiLine", [&] { SetMultiLine(e.AsBoolean()); })
        .On("AllowStyledText", [&] { allowStyledText_ = e.AsBoolean(); })
        .On("HideSelection", [&] { hideSelection_ = e.AsBoolean(); })
        .On("LineHeight", [&] { lineHeight_ = e.AsDouble(); })
        .On("LineSpacing", [&] { lineSpacing_ = e.AsDouble(); });
    return d.Done() || TextEdit::SetProperty(e);
}

}  // namespace fw
