#pragma once

// The concrete controls: PushButton, TextField, TextArea, Label, Canvas, Timer.
// Properties are plain getters and setters named after the stored property
// (SetCaption for Caption ...); SetProperty maps a stored entry onto them.

#include "control.h"
#include "picture.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QLabel;
class QPushButton;
class QTimer;

namespace fw {

class Graphics;
class StyledTextPrinter;

// Text alignment: 0 default (left), 1 left, 2 centre, 3 right.
enum class TextAlignment : std::int64_t { Default = 0, Left = 1, Center = 2, Right = 3 };

class PushButton : public RectControl {
public:
    PushButton();

    QString Caption() const;
    void SetCaption(const QString& caption);
    // Stored flags; the window does not treat them as dialog default/cancel.
    bool Default() const { return default_; }
    void SetDefault(bool v) { default_ = v; }
    bool Cancel() const { return cancel_; }
    void SetCancel(bool v) { cancel_ = v; }
    std::int64_t MacButtonStyle() const { return macButtonStyle_; }
    void SetMacButtonStyle(std::int64_t v) { macButtonStyle_ = v; }

    // Event Action (15): the button was clicked (mouse or keyboard).
    void SetActionHandler(std::function<void()> handler) { actionHandler_ = std::move(handler); }

    QPushButton* Button() const;

    bool SetProperty(const PropertyEntry& entry) override;
    QString ClassName() const override { return QStringLiteral("PushButton"); }

private:
    bool default_ = false;
    bool cancel_ = false;
    std::int64_t macButtonStyle_ = 0;
    std::function<void()> actionHandler_;
};

// What TextField and TextArea share: colours, border, alignment, limits.
class TextEdit : public RectControl {
public:
    using RectControl::RectControl;

    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
    // The stored property Value is the text.
    QString Value() const { return Text(); }
    void SetValue(const QString& text) { SetText(text); }

    Color BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(Color c);
    Color TextColor() const { return textColor_; }
    void SetTextColor(Color c);
    bool HasBorder() const { return hasBorder_; }
    virtual void SetHasBorder(bool v) = 0;
    bool ReadOnly() const { return readOnly_; }
    virtual void SetReadOnly(bool v) = 0;
    TextAlignment Alignment() const { return alignment_; }
    virtual void SetTextAlignment(std::int64_t alignment) = 0;
    // 0 = no limit.
    std::int64_t MaximumCharactersAllowed() const { return maximumCharacters_; }
    virtual void SetMaximumCharactersAllowed(std::int64_t n) = 0;
    bool AllowTabs() const { return allowTabs_; }
    virtual void SetAllowTabs(bool v) { allowTabs_ = v; }

    bool SetProperty(const PropertyEntry& entry) override;
    QString ClassName() const override { return QStringLiteral("TextEdit"); }

protected:
    void ApplyColours();

    Color backgroundColor_{0xff, 0xff, 0xff, 0x00};
    Color textColor_{0x00, 0x00, 0x00, 0x00};
    bool hasBorder_ = true;
    bool readOnly_ = false;
    TextAlignment alignment_ = TextAlignment::Default;
    std::int64_t maximumCharacters_ = 0;
    bool allowTabs_ = false;

private:
    // Stored settings kept as given; nothing in the window depends on them.
    QString format_, validationMask_, dataSource_, dataField_, initialParent_;
    bool allowFocusRing_ = true, allowSpellChecking_ = false;
};

// A single-line text field.
class TextField : public TextEdit {
public:
    TextField();

    QString Text() const override;
    void SetText(const QString& text) override;
    void SetHasBorder(bool v) override;
    void SetReadOnly(bool v) override;
    void SetTextAlignment(std::int64_t alignment) override;
    void SetMaximumCharactersAllowed(std::int64_t n) override;
    bool Password() const { return password_; }
    void SetPassword(bool v);
    QString Hint() const;
    void SetHint(const QString& hint);

    QLineEdit* LineEdit() const;

    bool SetProperty(const PropertyEntry& entry) override;
    QString ClassName() const override { return QStringLiteral("TextField"); }

private:
    bool password_ = false;
};

// A multi-line text area. Text() and SetText() use CR LF line ends whatever
// the widget holds inside: text that the user typed reads back with CR LF too.
class TextArea : public TextEdit {
public:
    TextArea();

    QString Text() const override;
    void SetText(const QString& text) override;
    // Adds `text` at the end without rebuilding what is there: the cost is in
    // the size of the piece, not of the text already held.
    void AppendText(const QString& text);

    // The number of lines of the text; a text that ends with a line end has an
    // empty last line, where appended text begins.
    std::int64_t LineCount() const;
    // The number of the line shown at the top of the area (0 = the first).
    // Setting it scrolls the area so that the line is at the top, or, near
    // the end of the text, as close to the top as the end allows.
    std::int64_t ScrollPosition() const;
    void SetScrollPosition(std::int64_t line);
    // How far the area is scrolled to the right, in pixels (0 = the left edge).
    std::int64_t ScrollPositionX() const;
    void SetScrollPositionX(std::int64_t pixels);

    void SetHasBorder(bool v) override;
    void SetReadOnly(bool v) override;
    void SetTextAlignment(std::int64_t alignment) override;
    void SetMaximumCharactersAllowed(std::int64_t n) override;
    void SetAllowTabs(bool v) override;

    // Without a horizontal scroll bar the lines wrap at the area's width.
    bool HasHorizontalScrollbar() const { return hasHorizontalScrollbar_; }
    void SetHasHorizontalScrollbar(bool v);
    bool HasVerticalScrollbar() const { return hasVerticalScrollbar_; }
    void SetHasVerticalScrollbar(bool v);
    bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool v) { multiLine_ = v; }

    // The font the text is shown in.
    QFont ShownFont() const;

    // A printer of this area's text, in its shown font, laid out at `width`
    // points on the pages of `g` (see printing.h).
    std::unique_ptr<StyledTextPrinter> styledTextPrinter(Graphics& g, double width) const;

    QPlainTextEdit* Editor() const;

    bool SetProperty(const PropertyEntry& entry) override;
    QString ClassName() const override { return QStringLiteral("TextArea"); }

protected:
    QList<QWidget*> MouseWidgets() const override;

private:
    void UpdateScrollBars();

    bool hasHorizontalScrollbar_ = false;
    bool hasVerticalScrollbar_ = true;
    bool multiLine_ = true;
    bool allowStyledText_ = false, hideSelection_ = true;
    double lineHeight_ = 0, lineSpacing_ = 1;
    bool lastAppendEndedWithCR_ = false;
    int characterCountAfterAppend_ = -1;
};

// A static text.
class Label : public RectControl {
public:
    Label();

    QString Text() const;
    void SetText(const QString& text);
    QString Value() const { return Text(); }
    void SetValue(const QString& text) { SetText(text); }
    TextAlignment Alignment() const { return alignment_; }
    void SetTextAlignment(std::int64_t alignment);
    Color TextColor() const { return textColor_; }
    void SetTextColor(Color c);
    // Transparent: drawn over what lies behind it; otherwise on the window's
    // background colour.
    void SetTransparent(bool v) override;
    bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool v);
    bool Selectable() const { return selectable_; }
    void SetSelectable(bool v);

    QLabel* LabelWidget() const;

    bool SetProperty(const PropertyEntry& entry) override;
    QString ClassName() const override { return QStringLiteral("Label"); }

private:
    TextAlignment alignment_ = TextAlignment::Default;
    Color textColor_{0x00, 0x00, 0x00, 0x00};
    bool multiLine_ = false, selectable_ = false;
};

// A drawing surface; this program uses it to show a picture (its backdrop).
class Canvas : public RectControl {
public:
    Canvas();

    const Picture& Backdrop() const { return backdrop_; }
    void SetBackdrop(Picture picture);
    bool AllowFocus() const { return allowFocus_; }
    void SetAllowFocus(bool v);

    bool SetProperty(const PropertyEntry& entry) override;
    QString ClassName() const override { return QStringLiteral("Canvas"); }

private:
    Picture backdrop_;
    bool allowFocus_ = false;
    bool allowTabs_ = false, allowFocusRing_ = true, doubleBuffer_ = false;
};

// A timer. RunMode 0 off, 1 fires once (then turns itself off), 2 repeats;
// Period in milliseconds. Setting either (re)starts the count.
class Timer : public Control {
public:
    Timer();
    ~Timer() override;

    std::int64_t RunMode() const { return runMode_; }
    void SetRunMode(std::int64_t mode);
    std::int64_t Period() const { return period_; }
    void SetPeriod(std::int64_t milliseconds);
    // Whether the timer is counting towards its next firing.
    bool IsRunning() const;

    // Event Action: the timer fired.
    void SetActionHandler(std::function<void()> handler) { actionHandler_ = std::move(handler); }

    bool SetProperty(const PropertyEntry& entry) override;
    QString ClassName() const override { return QStringLiteral("Timer"); }

private:
    void Restart();
    void Fire();

    std::unique_ptr<QTimer> timer_;
    std::int64_t runMode_ = 0;
    std::int64_t period_ = 1000;
    std::function<void()> actionHandler_;
};

}  // namespace fw
