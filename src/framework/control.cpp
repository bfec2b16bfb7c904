#include "control.h"

#include "guard.h"
#include "widgets_p.h"
#include "window.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

// Sees whether a mouse button is released anywhere, or the control's window is
// blocked by a modal dialog, while a MouseDown handler runs. Either way the
// release of this press will not reach the control (a modal dialog takes it,
// or Qt drops it while the window is blocked), so the press must not reach it
// either: a button would stay drawn pressed.
class ReleaseWatcher : public QObject {
public:
    explicit ReleaseWatcher(QWidget* topLevel) : topLevel_(topLevel) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ReleaseWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool Released() const { return released_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) released_ = true;
        if (event->type() == QEvent::WindowBlocked && topLevel_ != nullptr &&
            (watched == topLevel_ || watched == topLevel_->windowHandle())) {
            released_ = true;
        }
        return false;
    }

private:
    QPointer<QWidget> topLevel_;
    bool released_ = false;
};

// The platform's monospaced font; when the platform names a family that does
// not resolve to a fixed-pitch face, the first installed fixed-pitch family.
QFont MonospacedFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (QFontInfo(font).fixedPitch()) return font;
    static const QString fallback = [] {
        const QStringList preferred = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                                       QStringLiteral("Noto Sans Mono"),   QStringLiteral("Courier New"),
                                       QStringLiteral("Nimbus Mono PS"),   QStringLiteral("Courier")};
        const QStringList families = QFontDatabase::families();
        for (const QString& f : preferred) {
            if (families.contains(f) && QFontDatabase::isFixedPitch(f)) return f;
        }
        for (const QString& f : families) {
            if (QFontDatabase::isFixedPitch(f)) return f;
        }
        return QString();
    }();
    if (!fallback.isEmpty()) font.setFamilies({fallback});
    return font;
}

bool IsCommandChord(Qt::KeyboardModifiers modifiers) {
    return (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

// Delivers a control's key presses and mouse presses to its KeyDown and
// MouseDown handlers before the widget sees them.
class ControlEventFilter : public QObject {
public:
    ControlEventFilter(RectControl& control, QObject* parent) : QObject(parent), control_(control) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A disabled control takes no presses: Qt stops them only after the
        // event filters, so the handlers must not see them either.
        if (control_.Widget() == nullptr || !control_.Widget()->isEnabled()) return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            if (!control_.HasKeyDownHandler() || watched != control_.Widget()) return false;
            auto* key = static_cast<QKeyEvent*>(event);
            // Chords with Ctrl, Alt or Meta are commands (menu shortcuts, the
            // editing keys), not typed keys.
            if (IsCommandChord(key->modifiers())) return false;
            const QString text = KeyText(key->key(), key->text());
            if (text.isEmpty()) return false;
            if (control_.DeliverKeyDown(text)) {
                event->accept();
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (!control_.HasMouseDownHandler()) return false;
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            QPoint pos = mouse->position().toPoint();
            if (auto* w = qobject_cast<QWidget*>(watched); w != nullptr && w != control_.Widget()) {
                pos = w->mapTo(control_.Widget(), pos);
            }
            ReleaseWatcher watcher(control_.Widget() != nullptr ? control_.Widget()->window() : nullptr);
            const bool consumed = control_.DeliverMouseDown(pos.x(), pos.y());
            if (consumed || watcher.Released()) {
                event->accept();
                return true;
            }
            return false;
        }
        default: return false;
        }
    }

private:
    RectControl& control_;
};

}  // namespace

QString KeyText(int qtKey, const QString& typedText) {
    switch (qtKey) {
    case Qt::Key_Backspace: return QString(QChar(8));
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QString(QChar(9));
    case Qt::Key_Return:
    case Qt::Key_Enter: return QString(QChar(13));
    case Qt::Key_Left: return QString(QChar(28));
    case Qt::Key_Right: return QString(QChar(29));
    case Qt::Key_Up: return QString(QChar(30));
    case Qt::Key_Down: return QString(QChar(31));
    case Qt::Key_Delete: return QString(QChar(127));
    default: return typedText;
    }
}

namespace detail {
void ThrowWrongSignature(Event event, const char* signature) {
    throw RuntimeException(QStringLiteral("A handler with the signature \"%1\" cannot be bound to event %2.")
                               .arg(QLatin1String(signature))
                               .arg(static_cast<int>(event)));
}
}  // namespace detail

// ---------------------------------------------------------------- Control

Control::Control() = default;
Control::~Control() = default;

void Control::AttachTo(Window& window) { window_ = &window; }

void Control::RaiseOpen() {
    if (openHandler_) Guard(openHandler_);
}

bool Control::SetProperty(const PropertyEntry& e) {
    PropertyDispatch d(e);
    d.On("Name", [&] { SetName(e.AsText()); }).On("Index", [&] { SetIndex(e.AsInteger()); });
    return d.Done();
}

// ------------------------------------------------------------ RectControl

RectControl::RectControl(QWidget* widget) : widget_(widget) {
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    eventFilter_ = new ControlEventFilter(*this, widget);
    widget->installEventFilter(eventFilter_);
}

RectControl::~RectControl() {
    keyDownHandler_ = nullptr;
    mouseDownHandler_ = nullptr;
    delete widget_.data();
}

void RectControl::AttachTo(Window& window) {
    Control::AttachTo(window);
    QWidget* w = Widget();
    if (w == nullptr) return;
    w->setParent(window.ContentWidget());
    for (QWidget* extra : MouseWidgets()) {
        if (extra != w) extra->installEventFilter(eventFilter_);
    }
    baseContentWidth_ = static_cast<int>(window.Width());
    baseContentHeight_ = static_cast<int>(window.Height());
    UpdateGeometry();
    UpdateFont();
    w->setVisible(visible_);
}

QList<QWidget*> RectControl::MouseWidgets() const {
    QList<QWidget*> list;
    if (Widget() != nullptr) list.append(Widget());
    return list;
}

void RectControl::SetLeft(std::int64_t v) {
    left_ = v;
    UpdateGeometry();
}
void RectControl::SetTop(std::int64_t v) {
    top_ = v;
    UpdateGeometry();
}
void RectControl::SetWidth(std::int64_t v) {
    width_ = v;
    UpdateGeometry();
}
void RectControl::SetHeight(std::int64_t v) {
    height_ = v;
    UpdateGeometry();
}
void RectControl::SetLockLeft(bool v) {
    lockLeft_ = v;
    UpdateGeometry();
}
void RectControl::SetLockTop(bool v) {
    lockTop_ = v;
    UpdateGeometry();
}
void RectControl::SetLockRight(bool v) {
    lockRight_ = v;
    UpdateGeometry();
}
void RectControl::SetLockBottom(bool v) {
    lockBottom_ = v;
    UpdateGeometry();
}

void RectControl::UpdateGeometry() {
    Window* window = ParentWindow();
    if (window == nullptr) {
        if (Widget() != nullptr) {
            Widget()->setGeometry(static_cast<int>(left_), static_cast<int>(top_),
                                  static_cast<int>(std::max<std::int64_t>(0, width_)),
                                  static_cast<int>(std::max<std::int64_t>(0, height_)));
        }
        return;
    }
    QWidget* content = window->ContentWidget();
    const bool laidOut = content != nullptr && content->isVisible();
    ApplyLocks(laidOut ? content->width() : static_cast<int>(window->Width()),
               laidOut ? content->height() : static_cast<int>(window->Height()));
}

void RectControl::ApplyLocks(int contentWidth, int contentHeight) {
    QWidget* w = Widget();
    if (w == nullptr) return;
    const std::int64_t dw = ParentWindow() != nullptr ? contentWidth - baseContentWidth_ : 0;
    const std::int64_t dh = ParentWindow() != nullptr ? contentHeight - baseContentHeight_ : 0;
    std::int64_t x = left_, y = top_, width = width_, height = height_;
    if (lockRight_) {
        if (lockLeft_) width += dw;
        else x += dw;
    }
    if (lockBottom_) {
        if (lockTop_) height += dh;
        else y += dh;
    }
    w->setGeometry(static_cast<int>(x), static_cast<int>(y), static_cast<int>(std::max<std::int64_t>(0, width)),
                   static_cast<int>(std::max<std::int64_t>(0, height)));
}

bool RectControl::Enabled() const { return Widget() != nullptr && Widget()->isEnabled(); }

void RectControl::SetEnabled(bool enabled) {
    if (Widget() != nullptr) Widget()->setEnabled(enabled);
}

void RectControl::SetVisible(bool visible) {
    visible_ = visible;
    // A widget without a parent would become a window of its own.
    if (Widget() != nullptr && ParentWindow() != nullptr) Widget()->setVisible(visible);
}

QString RectControl::Tooltip() const { return Widget() != nullptr ? Widget()->toolTip() : QString(); }

void RectControl::SetTooltip(const QString& text) {
    if (Widget() != nullptr) Widget()->setToolTip(text);
}

void RectControl::SetFocus() {
    if (Widget() != nullptr) Widget()->setFocus(Qt::OtherFocusReason);
}

bool RectControl::HasFocus() const {
    QWidget* w = Widget();
    if (w == nullptr) return false;
    return w->hasFocus() || w->window()->focusWidget() == w;
}

void RectControl::SetTabStop(bool v) {
    tabStop_ = v;
    QWidget* w = Widget();
    if (w == nullptr || w->focusPolicy() == Qt::NoFocus) return;
    w->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus);
}

void RectControl::SetFontName(const QString& name) {
    fontName_ = name;
    UpdateFont();
}
void RectControl::SetFontSize(double size) {
    fontSize_ = size;
    UpdateFont();
}
void RectControl::SetFontUnit(std::int64_t unit) {
    fontUnit_ = unit;
    UpdateFont();
}
void RectControl::SetBold(bool v) {
    bold_ = v;
    UpdateFont();
}
void RectControl::SetItalic(bool v) {
    italic_ = v;
    UpdateFont();
}
void RectControl::SetUnderline(bool v) {
    underline_ = v;
    UpdateFont();
}

QFont RectControl::BuildFont() const {
    QFont font;
    if (fontName_.isEmpty() || fontName_.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    } else if (fontName_.compare(QLatin1String("courier"), Qt::CaseInsensitive) == 0) {
        font = MonospacedFont();
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setFamilies({fontName_});
    }
    if (fontSize_ > 0) {
        switch (fontUnit_) {
        case 1: font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize_)))); break;
        case 3: font.setPointSizeF(fontSize_ * 72.0); break;
        case 4: font.setPointSizeF(fontSize_ * 72.0 / 25.4); break;
        default: font.setPointSizeF(fontSize_); break;
        }
    }
    font.setBold(bold_);
    font.setItalic(italic_);
    font.setUnderline(underline_);
    return font;
}

void RectControl::UpdateFont() {
    if (Widget() != nullptr) ApplyFont(BuildFont());
}

void RectControl::ApplyFont(const QFont& font) { Widget()->setFont(font); }

bool RectControl::DeliverKeyDown(const QString& key) {
    if (!keyDownHandler_) return false;
    return GuardValue(false, [&] { return keyDownHandler_(key); });
}

bool RectControl::DeliverMouseDown(std::int64_t x, std::int64_t y) {
    if (!mouseDownHandler_) return false;
    return GuardValue(false, [&] { return mouseDownHandler_(x, y); });
}

bool RectControl::SetProperty(const PropertyEntry& e) {
    PropertyDispatch d(e);
    d.On("Left", [&] { SetLeft(e.AsInteger()); })
        .On("Top", [&] { SetTop(e.AsInteger()); })
        .On("Width", [&] { SetWidth(e.AsInteger()); })
        .On("Height", [&] { SetHeight(e.AsInteger()); })
        .On("LockLeft", [&] { SetLockLeft(e.AsBoolean()); })
        .On("LockTop", [&] { SetLockTop(e.AsBoolean()); })
        .On("LockRight", [&] { SetLockRight(e.AsBoolean()); })
        .On("LockBottom", [&] { SetLockBottom(e.AsBoolean()); })
        .On("TabIndex", [&] { SetTabIndex(e.AsInteger()); })
        .On("TabPanelIndex", [&] { tabPanelIndex_ = e.AsInteger(); })
        .On("TabStop", [&] { SetTabStop(e.AsBoolean()); })
        .On("AllowAutoDeactivate", [&] { allowAutoDeactivate_ = e.AsBoolean(); })
        .On("Enabled", [&] { SetEnabled(e.AsBoolean()); })
        .On("Tooltip", [&] { SetTooltip(e.AsText()); })
        .On("Visible", [&] { SetVisible(e.AsBoolean()); })
        .On("Transparent", [&] { SetTransparent(e.AsBoolean()); });
    return d.Done() || Control::SetProperty(e);
}

}  // namespace fw
