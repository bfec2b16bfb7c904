#include "controls.h"

#include "guard.h"
#include "widgets_p.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace fw {

namespace {

Qt::Alignment HorizontalAlignment(TextAlignment a) {
    switch (a) {
    case TextAlignment::Center: return Qt::AlignHCenter;
    case TextAlignment::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

TextAlignment ToAlignment(std::int64_t v) {
    switch (v) {
    case 1: return TextAlignment::Left;
    case 2: return TextAlignment::Center;
    case 3: return TextAlignment::Right;
    default: return TextAlignment::Default;
    }
}

// The font properties of the controls that show text.
bool SetFontProperty(RectControl& c, const PropertyEntry& e) {
    PropertyDispatch d(e);
    d.On("FontName", [&] { c.SetFontName(e.AsText()); })
        .On("FontSize", [&] { c.SetFontSize(e.AsSingle()); })
        .On("FontUnit", [&] { c.SetFontUnit(e.AsInteger()); })
        .On("Bold", [&] { c.SetBold(e.AsBoolean()); })
        .On("Italic", [&] { c.SetItalic(e.AsBoolean()); })
        .On("Underline", [&] { c.SetUnderline(e.AsBoolean()); });
    return d.Done();
}

}  // namespace

// ------------------------------------------------------------- PushButton

PushButton::PushButton() : RectControl(new QPushButton) {
    Button()->setAutoDefault(false);
    QObject::connect(Button(), &QPushButton::clicked, Button(), [this] {
        if (actionHandler_) Guard(actionHandler_);
    });
}

QPushButton* PushButton::Button() const { return static_cast<QPushButton*>(Widget()); }

QString PushButton::Caption() const { return Button() != nullptr ? Button()->text() : QString(); }

void PushButton::SetCaption(const QString& caption) {
    if (Button() != nullptr) Button()->setText(caption);
}

bool PushButton::SetProperty(const PropertyEntry& e) {
    PropertyDispatch d(e);
    d.On("Caption", [&] { SetCaption(e.AsText()); })
        .On("Default", [&] { SetDefault(e.AsBoolean()); })
        .On("Cancel", [&] { SetCancel(e.AsBoolean()); })
        .On("MacButtonStyle", [&] { SetMacButtonStyle(e.AsInteger()); })
        .On("InitialParent", [] {});
    return d.Done() || SetFontProperty(*this, e) || RectControl::SetProperty(e);
}

// --------------------------------------------------------------- TextEdit

void TextEdit::SetBackgroundColor(Color c) {
    backgroundColor_ = c;
    ApplyColours();
}

void TextEdit::SetTextColor(Color c) {
    textColor_ = c;
    ApplyColours();
}

void TextEdit::ApplyColours() {
    QWidget* w = Widget();
    if (w == nullptr) return;
    QPalette p = w->palette();
    p.setColor(QPalette::Base, ToQColor(backgroundColor_));
    p.setColor(QPalette::Text, ToQColor(textColor_));
    w->setPalette(p);
}

bool TextEdit::SetProperty(const PropertyEntry& e) {
    PropertyDispatch d(e);
    d.On("Value", [&] { SetText(e.AsText()); })
        .On("BackgroundColor", [&] { SetBackgroundColor(e.AsColor()); })
        .On("TextColor", [&] { SetTextColor(e.AsColor()); })
        .On("HasBorder", [&] { SetHasBorder(e.AsBoolean()); })
        .On("ReadOnly", [&] { SetReadOnly(e.AsBoolean()); })
        .On("TextAlignment", [&] { SetTextAlignment(e.AsInteger()); })
        .On("MaximumCharactersAllowed", [&] { SetMaximumCharactersAllowed(e.AsInteger()); })
        .On("AllowTabs", [&] { SetAllowTabs(e.AsBoolean()); })
        .On("Format", [&] { format_ = e.AsText(); })
        .On("ValidationMask", [&] { validationMask_ = e.AsText(); })
        .On("DataSource", [&] { dataSource_ = e.AsText(); })
        .On("DataField", [&] { dataField_ = e.AsText(); })
        .On("InitialParent", [&] { initialParent_ = e.AsText(); })
        .On("AllowFocusRing", [&] { allowFocusRing_ = e.AsBoolean(); })
        .On("AllowSpellChecking", [&] { allowSpellChecking_ = e.AsBoolean(); });
    return d.Done() || SetFontProperty(*this, e) || RectControl::SetProperty(e);
}

// -------------------------------------------------------------- TextField

TextField::TextField() : TextEdit(new QLineEdit) {
    ApplyColours();
    SetTextAlignment(0);
}

QLineEdit* TextField::LineEdit() const { return static_cast<QLineEdit*>(Widget()); }

QString TextField::Text() const { return LineEdit() != nullptr ? LineEdit()->text() : QString(); }

void TextField::SetText(const QString& text) {
    if (LineEdit() != nullptr) LineEdit()->setText(text);
}

void TextField::SetHasBorder(bool v) {
    hasBorder_ = v;
    LineEdit()->setFrame(v);
}

void TextField::SetReadOnly(bool v) {
    readOnly_ = v;
    LineEdit()->setReadOnly(v);
}

void TextField::SetTextAlignment(std::int64_t alignment) {
    alignment_ = ToAlignment(alignment);
    LineEdit()->setAlignment(HorizontalAlignment(alignment_) | Qt::AlignVCenter);
}

void TextField::SetMaximumCharactersAllowed(std::int64_t n) {
    maximumCharacters_ = n;
    constexpr std::int64_t kQtLimit = 32767;
    LineEdit()->setMaxLength(n > 0 ? static_cast<int>(std::min(n, kQtLimit)) : static_cast<int>(kQtLimit));
}

void TextField::SetPassword(bool v) {
    password_ = v;
    LineEdit()->setEchoMode(v ? QLineEdit::Password : QLineEdit::Normal);
}

QString TextField::Hint() const { return LineEdit()->placeholderText(); }

void TextField::SetHint(const QString& hint) { LineEdit()->setPlaceholderText(hint); }

bool TextField::SetProperty(const PropertyEntry& e) {
    PropertyDispatch d(e);
    d.On("Password", [&] { SetPassword(e.AsBoolean()); }).On("Hint", [&] { SetHint(e.AsText()); });
    return d.Done() || TextEdit::SetProperty(e);
}

// ------------------------------------------------------------------ Label

namespace {

// A single-line label whose text is wider than the label is drawn in a font
// scaled down until the whole text fits: a layout measured for narrower
// fonts than the platform's shows its full captions instead of cut ones.
class FittingLabel : public QLabel {
protected:
    void paintEvent(QPaintEvent* event) override {
        const QRect r = contentsRect();
        QFont f = font();
        const qreal needed = QFontMetricsF(f).horizontalAdvance(text());
        if (wordWrap() || textInteractionFlags() != Qt::NoTextInteraction || needed <= r.width() || r.width() <= 0 ||
            f.pointSizeF() <= 0) {
            QLabel::paintEvent(event);
            return;
        }
        qreal size = f.pointSizeF() * r.width() / needed;
        f.setPointSizeF(size);
        while (size > 1 && QFontMetricsF(f).horizontalAdvance(text()) > r.width()) {
            size -= 0.25;
            f.setPointSizeF(size);
        }
        QPainter painter(this);
        painter.setFont(f);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        painter.drawText(r, static_cast<int>(alignment()) | Qt::TextSingleLine, text());
    }
};

}  // namespace

Label::Label() : RectControl(new FittingLabel) {
    LabelWidget()->setTextFormat(Qt::PlainText);
    LabelWidget()->setFocusPolicy(Qt::NoFocus);
    SetTextAlignment(0);
    SetTransparent(false);
}

QLabel* Label::LabelWidget() const { return static_cast<QLabel*>(Widget()); }

QString Label::Text() const { return LabelWidget() != nullptr ? LabelWidget()->text() : QString(); }

void Label::SetText(const QString& text) {
    if (LabelWidget() != nullptr) LabelWidget()->setText(text);
}

void Label::SetTextAlignment(std::int64_t alignment) {
    alignment_ = ToAlignment(alignment);
    LabelWidget()->setAlignment(HorizontalAlignment(alignment_) | Qt::AlignTop);
}

void Label::SetTextColor(Color c) {
    textColor_ = c;
    QPalette p = LabelWidget()->palette();
    p.setColor(QPalette::WindowText, ToQColor(c));
    LabelWidget()->setPalette(p);
}

void Label::SetTransparent(bool v) {
    RectControl::SetTransparent(v);
    // Opaque labels fill with the window's background (inherited palette).
    LabelWidget()->setAutoFillBackground(!v);
}

void Label::SetMultiLine(bool v) {
    multiLine_ = v;
    LabelWidget()->setWordWrap(v);
}

void Label::SetSelectable(bool v) {
    selectable_ = v;
    LabelWidget()->setTextInteractionFlags(v ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
}

bool Label::SetProperty(const PropertyEntry& e) {
    PropertyDispatch d(e);
    d.On("Value", [&] { SetText(e.AsText()); })
        .On("TextAlignment", [&] { SetTextAlignment(e.AsInteger()); })
        .On("TextColor", [&] { SetTextColor(e.AsColor()); })
        .On("MultiLine", [&] { SetMultiLine(e.AsBoolean()); })
        .On("Selectable", [&] { SetSelectable(e.AsBoolean()); })
        .On("DataSource", [] {})
        .On("DataField", [] {})
        .On("InitialParent", [] {});
    return d.Done() || SetFontProperty(*this, e) || RectControl::SetProperty(e);
}

// ----------------------------------------------------------------- Canvas

namespace detail {

void CanvasWidget::SetBackdrop(std::shared_ptr<const QPixmap> picture) {
    backdrop_ = std::move(picture);
    update();
}

void CanvasWidget::paintEvent(QPaintEvent*) {
    if (!backdrop_ || backdrop_->isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, *backdrop_);
}

}  // namespace detail

Canvas::Canvas() : RectControl(new detail::CanvasWidget) { Widget()->setFocusPolicy(Qt::NoFocus); }

void Canvas::SetBackdrop(Picture picture) {
    backdrop_ = std::move(picture);
    static_cast<detail::CanvasWidget*>(Widget())->SetBackdrop(backdrop_);
}

void Canvas::SetAllowFocus(bool v) {
    allowFocus_ = v;
    Widget()->setFocusPolicy(v ? (TabStop() ? Qt::StrongFocus : Qt::ClickFocus) : Qt::NoFocus);
}

bool Canvas::SetProperty(const PropertyEntry& e) {
    PropertyDispatch d(e);
    d.On("AllowFocus", [&] { SetAllowFocus(e.AsBoolean()); })
        .On("AllowTabs", [&] { allowTabs_ = e.AsBoolean(); })
        .On("AllowFocusRing", [&] { allowFocusRing_ = e.AsBoolean(); })
        .On("DoubleBuffer", [&] { doubleBuffer_ = e.AsBoolean(); })
        .On("InitialParent", [] {});
    return d.Done() || RectControl::SetProperty(e);
}

// ------------------------------------------------------------------ Timer

Timer::Timer() : timer_(std::make_unique<QTimer>()) {
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Fire(); });
}

Timer::~Timer() { timer_->stop(); }

void Timer::SetRunMode(std::int64_t mode) {
    runMode_ = mode;
    Restart();
}

void Timer::SetPeriod(std::int64_t milliseconds) {
    period_ = milliseconds;
    Restart();
}

bool Timer::IsRunning() const { return timer_->isActive(); }

void Timer::Restart() {
    timer_->stop();
    if (runMode_ != 1 && runMode_ != 2) return;
    timer_->setSingleShot(runMode_ == 1);
    const std::int64_t period = std::clamp<std::int64_t>(period_, 0, std::numeric_limits<int>::max());
    timer_->start(static_cast<int>(period));
}

void Timer::Fire() {
    // A timer that fires once turns itself off.
    if (runMode_ == 1) runMode_ = 0;
    if (actionHandler_) Guard(actionHandler_);
}

bool Timer::SetProperty(const PropertyEntry& e) {
    PropertyDispatch d(e);
    d.On("RunMode", [&] { SetRunMode(e.AsInteger()); }).On("Period", [&] { SetPeriod(e.AsInteger()); });
    return d.Done() || Control::SetProperty(e);
}

}  // namespace fw
