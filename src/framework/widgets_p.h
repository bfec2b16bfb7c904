#pragma once

// Internal to the GUI layer: the Qt widgets behind windows and controls, and
// small helpers shared by the implementation files.

#include "propertylist.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

class QMenuBar;
class QVBoxLayout;

namespace fw {

class Canvas;
class Window;

inline QColor ToQColor(Color c) { return QColor(c.red, c.green, c.blue, 255 - c.alpha); }

// Matches an entry's name against the names a class declares, without regard
// to case, and runs the setter of the first that matches.
class PropertyDispatch {
public:
    explicit PropertyDispatch(const PropertyEntry& entry) : entry_(entry) {}

    template <class F>
    PropertyDispatch& On(const char* name, F&& setter) {
        if (!done_ && entry_.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            setter();
            done_ = true;
        }
        return *this;
    }
    bool Done() const { return done_; }

private:
    const PropertyEntry& entry_;
    bool done_ = false;
};

namespace detail {

// The window's content area: background colour, backdrop picture, the
// window's MouseDown, and the controls' locks when it changes size.
class ContentWidget : public QWidget {
public:
    explicit ContentWidget(Window& window, QWidget* parent);
    void SetBackdrop(std::shared_ptr<const QPixmap> picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Window& window_;
    std::shared_ptr<const QPixmap> backdrop_;
};

// The top-level widget: the window's own menu bar above the content area.
class WindowWidget : public QWidget {
public:
    explicit WindowWidget(Window& window);
    Window& Owner() const { return window_; }
    QVBoxLayout* Layout() const { return layout_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Window& window_;
    QVBoxLayout* layout_;
};

// A canvas: draws its backdrop picture at its top-left corner.
class CanvasWidget : public QWidget {
public:
    CanvasWidget() = default;
    void SetBackdrop(std::shared_ptr<const QPixmap> picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const QPixmap> backdrop_;
};

}  // namespace detail
}  // namespace fw
