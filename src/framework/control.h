#pragma once

// Controls: the base classes, the numbered events and their binding.
//
// A window's CreateControls0 hands the descriptions of its controls (window.h,
// ControlDescription) to Window::AddControls, which creates each control as
// its class, registers it (Window::AddControl), sets it up from its stored
// list (SetProperties) and then binds its events to the window's handler
// methods that its description names:
//
//     fw::Describe(ControlWnd::kVarFld, list)
//         .On(fw::Event::KeyDown, &ControlWnd::VarFld_KeyDown)
//
// Each binding is made by fw::Bind (below).
//
// Handler signatures, by event:
//     Open       void  (W::*)(Control&)                       every control
//     KeyDown    bool  (W::*)(Control&, const QString& key)   True = key consumed
//     Action     void  (W::*)(Control&)                       PushButton, Timer
//     MouseDown  bool  (W::*)(Control&, int64 x, int64 y)     True = press consumed
// where Control is the control's own class (fw::PushButton&, fw::Canvas& ...).
// The member pointer is called through the window object, so for a virtual
// handler an override in a class derived from the window is what runs. Every delivery runs inside the
// guard (guard.h).

#include "exceptions.h"
#include "propertylist.h"

#include <QFont>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include <QWidget>

namespace fw {

class Window;

// The events that windows bind, named by their numbers in the control's event
// list.
enum class Event : int { Open = 2, KeyDown = 9, Action = 15, MouseDown = 18 };

// The name a window registers one of its controls under, together with the
// control's class. A window class declares one per control, as a constant
// next to the control's accessor; the accessor, the stored list and the
// creation all refer to the control through it, so the name is written once
// and asking for the control as another class does not compile.
template <class T>
struct ControlName {
    const char* text;  // ASCII

    QString ToString() const { return QString::fromLatin1(text); }
};

// A possibly-nil reference. Using a nil Ref (->, *) raises NilObjectException.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p, QString what = QString()) : p_(p), what_(std::move(what)) {}

    T* operator->() const { return &Get(); }
    T& operator*() const { return Get(); }
    T* get() const noexcept { return p_; }
    bool IsNil() const noexcept { return p_ == nullptr; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    friend bool operator==(const Ref& r, std::nullptr_t) noexcept { return r.p_ == nullptr; }

private:
    T& Get() const {
        if (p_ == nullptr) {
            throw NilObjectException(what_.isEmpty() ? QStringLiteral("The object does not exist.")
                                                     : QStringLiteral("The %1 does not exist.").arg(what_));
        }
        return *p_;
    }

    T* p_ = nullptr;
    QString what_;
};

// Anything that a stored property list can be applied to (windows, controls,
// timers). See setproperties.h.
class PropertyTarget {
public:
    virtual ~PropertyTarget() = default;
    // Sets the property named by entry.name (its declared name; matched
    // without regard to case). Returns false when the object's class has no
    // property of that name.
    virtual bool SetProperty(const PropertyEntry& entry) = 0;
    // The framework class name, for messages ("PushButton", "Window" ...).
    virtual QString ClassName() const = 0;
};

// Every control: named, owned by its window.
class Control : public PropertyTarget {
public:
    Control();
    ~Control() override;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    std::int64_t Index() const { return index_; }
    void SetIndex(std::int64_t index) { index_ = index; }

    // The window that holds the control, or nullptr before AddControl.
    Window* ParentWindow() const { return window_; }

    // Event Open (2): raised once, after every control of the window exists.
    void SetOpenHandler(std::function<void()> handler) { openHandler_ = std::move(handler); }

    bool SetProperty(const PropertyEntry& entry) override;
    QString ClassName() const override { return QStringLiteral("Control"); }

    // Called by the window. AttachTo when the control is registered;
    // RaiseOpen once all controls exist.
    virtual void AttachTo(Window& window);
    void RaiseOpen();

private:
    QString name_;
    std::int64_t index_ = -2147483648LL;
    Window* window_ = nullptr;
    std::function<void()> openHandler_;
};

// A control with a rectangle on the window: position, size, locks to the
// window's edges, enabled and visible state, focus, tooltip, tab order, font.
class RectControl : public Control {
public:
    // The control owns `widget` until it is registered with a window; then the
    // window's content widget is its Qt parent.
    explicit RectControl(QWidget* widget);
    ~RectControl() override;

    QWidget* Widget() const { return widget_.data(); }

    // Position and size in the window's content coordinates (pixels).
    std::int64_t Left() const { return left_; }
    std::int64_t Top() const { return top_; }
    std::int64_t Width() const { return width_; }
    std::int64_t Height() const { return height_; }
    void SetLeft(std::int64_t v);
    void SetTop(std::int64_t v);
    void SetWidth(std::int64_t v);
    void SetHeight(std::int64_t v);

    // Locks to the window's edges: a control locked left and right stretches
    // with the window's width, one locked only right moves with it (the same
    // for top and bottom).
    bool LockLeft() const { return lockLeft_; }
    bool LockTop() const { return lockTop_; }
    bool LockRight() const { return lockRight_; }
    bool LockBottom() const { return lockBottom_; }
    void SetLockLeft(bool v);
    void SetLockTop(bool v);
    void SetLockRight(bool v);
    void SetLockBottom(bool v);

    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    QString Tooltip() const;
    void SetTooltip(const QString& text);

    // Gives the control the keyboard focus (it keeps it as its window's focus
    // widget while the window is inactive).
    void SetFocus();
    // Whether the control is its window's focus widget.
    bool HasFocus() const;

    std::int64_t TabIndex() const { return tabIndex_; }
    void SetTabIndex(std::int64_t v) { tabIndex_ = v; }
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v);
    std::int64_t TabPanelIndex() const { return tabPanelIndex_; }
    bool AllowAutoDeactivate() const { return allowAutoDeactivate_; }
    bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool v) { transparent_ = v; }

    // Font. FontName "System" is the platform's user-interface font, "courier"
    // the platform's monospaced font, any other name a font family. FontSize is
    // in points (0 = the platform's size) unless FontUnit says otherwise
    // (0 default = points, 1 pixels, 2 points, 3 inches, 4 millimetres).
    const QString& FontName() const { return fontName_; }
    void SetFontName(const QString& name);
    double FontSize() const { return fontSize_; }
    void SetFontSize(double size);
    std::int64_t FontUnit() const { return fontUnit_; }
    void SetFontUnit(std::int64_t unit);
    bool Bold() const { return bold_; }
    void SetBold(bool v);
    bool Italic() const { return italic_; }
    void SetItalic(bool v);
    bool Underline() const { return underline_; }
    void SetUnderline(bool v);

    // Event KeyDown (9): the key's text (see KeyText); True consumes the key.
    void SetKeyDownHandler(std::function<bool(const QString&)> handler) { keyDownHandler_ = std::move(handler); }
    // Event MouseDown (18): the press position in the control's coordinates;
    // True consumes the press.
    void SetMouseDownHandler(std::function<bool(std::int64_t, std::int64_t)> handler) {
        mouseDownHandler_ = std::move(handler);
    }

    bool SetProperty(const PropertyEntry& entry) override;
    QString ClassName() const override { return QStringLiteral("RectControl"); }
    void AttachTo(Window& window) override;

    // Used by the framework: the window's content changed size; applies the
    // locks.
    void ApplyLocks(int contentWidth, int contentHeight);
    // Used by the framework's event filter.
    bool DeliverKeyDown(const QString& key);
    bool DeliverMouseDown(std::int64_t x, std::int64_t y);
    bool HasKeyDownHandler() const { return static_cast<bool>(keyDownHandler_); }
    bool HasMouseDownHandler() const { return static_cast<bool>(mouseDownHandler_); }

protected:
    // Applies the font properties to the widget; a class whose text lives in
    // an inner widget may extend it.
    virtual void ApplyFont(const QFont& font);
    QFont BuildFont() const;
    // The widgets that receive this control's mouse presses (the widget, and
    // for a scroll area its viewport).
    virtual QList<QWidget*> MouseWidgets() const;

private:
    void UpdateGeometry();
    void UpdateFont();

    QPointer<QWidget> widget_;
    QObject* eventFilter_ = nullptr;  // a child of the widget
    std::int64_t left_ = 0, top_ = 0, width_ = 80, height_ = 22;
    int baseContentWidth_ = 0, baseContentHeight_ = 0;
    bool lockLeft_ = true, lockTop_ = true, lockRight_ = false, lockBottom_ = false;
    bool visible_ = true;
    std::int64_t tabIndex_ = 0;
    bool tabStop_ = true;
    std::int64_t tabPanelIndex_ = 0;
    bool allowAutoDeactivate_ = true;
    bool transparent_ = false;
    QString fontName_ = QStringLiteral("System");
    double fontSize_ = 0;
    std::int64_t fontUnit_ = 0;
    bool bold_ = false, italic_ = false, underline_ = false;
    std::function<bool(const QString&)> keyDownHandler_;
    std::function<bool(std::int64_t, std::int64_t)> mouseDownHandler_;
};

// The text that a key press delivers to KeyDown: Backspace "\b" (8), Tab "\t"
// (9, also Shift+Tab), Return and Enter "\r" (13), the arrows left, right, up,
// down the codes 28 to 31, Delete 127; any other key its typed text. Empty for
// keys that type nothing (a lone Shift): those are not delivered.
QString KeyText(int qtKey, const QString& typedText);

namespace detail {
[[noreturn]] void ThrowWrongSignature(Event event, const char* signature);
}

// Binds a control's numbered event to a method of its window. Raises
// RuntimeException when the method's signature does not fit the event.
template <class C, class W>
void Bind(C& control, Event event, W* target, void (W::*method)(C&)) {
    static_assert(std::is_base_of_v<Control, C>);
    C* c = &control;
    if (event == Event::Open) {
        control.SetOpenHandler([target, method, c] { (target->*method)(*c); });
        return;
    }
    if constexpr (requires { control.SetActionHandler(std::function<void()>()); }) {
        if (event == Event::Action) {
            control.SetActionHandler([target, method, c] { (target->*method)(*c); });
            return;
        }
    }
    detail::ThrowWrongSignature(event, "( Control )");
}

template <class C, class W>
void Bind(C& control, Event event, W* target, bool (W::*method)(C&, const QString&)) {
    static_assert(std::is_base_of_v<RectControl, C>);
    if (event != Event::KeyDown) detail::ThrowWrongSignature(event, "( Control, String ) as Boolean");
    C* c = &control;
    control.SetKeyDownHandler([target, method, c](const QString& key) { return (target->*method)(*c, key); });
}

template <class C, class W>
void Bind(C& control, Event event, W* target, bool (W::*method)(C&, std::int64_t, std::int64_t)) {
    static_assert(std::is_base_of_v<RectControl, C>);
    if (event != Event::MouseDown) {
        detail::ThrowWrongSignature(event, "( Control, Integer, Integer ) as Boolean");
    }
    C* c = &control;
    control.SetMouseDownHandler(
        [target, method, c](std::int64_t x, std::int64_t y) { return (target->*method)(*c, x, y); });
}

}  // namespace fw
