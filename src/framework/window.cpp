#include "window.h"

#include "exceptions.h"
#include "guard.h"
#include "menu.h"
#include "setproperties.h"
#include "testseam.h"
#include "widgets_p.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace fw {

namespace {

std::map<QString, std::unique_ptr<Window>>& ImplicitWindows() {
    static std::map<QString, std::unique_ptr<Window>> windows;
    return windows;
}

int ClampToInt(std::int64_t v, int lo = 0) {
    return static_cast<int>(std::clamp<std::int64_t>(v, lo, QWIDGETSIZE_MAX));
}

}  // namespace

void ControlDescription::ThrowHandlerOfAnotherClass(const QString& controlName) {
    throw IllegalCastException(
        QStringLiteral("A handler of the control \"%1\" is for another class of control or window.").arg(controlName));
}

const ControlDescription* FindDescription(const std::vector<ControlDescription>& controls, const QString& name) {
    for (const ControlDescription& c : controls) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

QString WindowKeyText(int qtKey, Qt::KeyboardModifiers modifiers, const QString& typedText) {
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock: return QString();  // a modifier or lock key on its own
    default: break;
    }
    const Qt::KeyboardModifiers command = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (command == Qt::NoModifier) {
        QString text = KeyText(qtKey, typedText);
        if (!text.isEmpty()) return text;
    }
    // A chord, or a key that types nothing: its name, which is never a
    // single character.
    const Qt::KeyboardModifiers named =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    QString name =
        QKeySequence(QKeyCombination(named, static_cast<Qt::Key>(qtKey))).toString(QKeySequence::PortableText);
    if (name.size() > 1) return name;
    return QStringLiteral("Key 0x%1").arg(qtKey, 0, 16);
}

// ---------------------------------------------------------------- widgets

namespace detail {

ContentWidget::ContentWidget(Window& window, QWidget* parent) : QWidget(parent), window_(window) {
    setAutoFillBackground(true);
}

void ContentWidget::SetBackdrop(std::shared_ptr<const QPixmap> picture) {
    backdrop_ = std::move(picture);
    update();
}

void ContentWidget::paintEvent(QPaintEvent*) {
    if (!backdrop_ || backdrop_->isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, *backdrop_);
}

void ContentWidget::mousePressEvent(QMouseEvent* event) {
    // Any button: the window's MouseDown is about a press, not about which
    // button made it.
    const QPoint p = event->position().toPoint();
    if (window_.DeliverMouseDown(p.x(), p.y())) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ContentWidget::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void ContentWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    window_.OnContentResized();
}

WindowWidget::WindowWidget(Window& window) : QWidget(nullptr, Qt::Window), window_(window) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void WindowWidget::closeEvent(QCloseEvent* event) {
    window_.DeliverClose();
    event->accept();
}

void WindowWidget::keyPressEvent(QKeyEvent* event) {
    const QString text = WindowKeyText(event->key(), event->modifiers(), event->text());
    if (!text.isEmpty() && window_.DeliverKeyDown(text)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace detail

// ----------------------------------------------------------------- Window

Window::Window() : widget_(std::make_unique<detail::WindowWidget>(*this)) {
    content_ = new detail::ContentWidget(*this, widget_.get());
    widget_->Layout()->addWidget(content_);
    UpdateFlags();
    UpdateGeometry();
}

Window::~Window() {
    // Controls first: they delete their widgets, which live in the content.
    order_.clear();
    controls_.clear();
    actionItems_.clear();
    widget_.reset();
}

QWidget* Window::Widget() const { return widget_.get(); }
QWidget* Window::ContentWidget() const { return content_; }
QMenuBar* Window::QtMenuBar() const { return qtMenuBar_; }

Window* Window::FromWidget(const QWidget* widget) {
    if (widget == nullptr) return nullptr;
    auto* top = dynamic_cast<const detail::WindowWidget*>(widget->window());
    return top != nullptr ? &top->Owner() : nullptr;
}

void Window::Constructor() {
    if (constructed_ || constructing_) {
        throw RuntimeException(QStringLiteral("The window has been built already."));
    }
    constructing_ = true;
    try {
        if (events_.tableSet) {
            if (events_.layout) events_.layout();
            if (events_.createControls) events_.createControls();
            if (events_.addMenuHandlers) events_.addMenuHandlers();
        } else {
            Layout();
            CreateControls();
            AddMenuHandlers();
        }
    } catch (...) {
        constructing_ = false;
        throw;
    }
    // Every control exists now: raise their Open events in creation order.
    const std::vector<Control*> controls = order_;
    for (Control* c : controls) c->RaiseOpen();
    ApplyTabOrder();
    constructing_ = false;
    constructed_ = true;
    UpdateMenuBar();
    if (visible_) Show();
}

bool Window::Event_MouseDown(std::int64_t, std::int64_t) { return false; }
bool Window::Event_KeyDown(const QString&) { return false; }
bool Window::IsEventImplemented(const QString& eventName) const {
    const std::pair<const char*, bool> events[] = {
        {"Layout", static_cast<bool>(events_.layout)},
        {"CreateControls", static_cast<bool>(events_.createControls)},
        {"AddMenuHandlers", static_cast<bool>(events_.addMenuHandlers)},
        {"Close", static_cast<bool>(events_.close)},
        {"MouseDown", static_cast<bool>(events_.mouseDown)},
        {"KeyDown", static_cast<bool>(events_.keyDown)},
    };
    for (const auto& [name, bound] : events) {
        if (eventName == QLatin1String(name)) return bound;
    }
    return false;
}

void Window::Show() {
    visible_ = true;
    if (constructing_) return;  // shown when built
    UpdateMenuBar();
    const bool first = !placed_;
    if (first) UpdateGeometry();
    PlaceOnFirstShow();
    if (fullScreen_) widget_->showFullScreen();
    else widget_->show();
    if (first && resizeable_ && !fullScreen_) {
        // The menu bar's height is known for sure only now: make the content
        // exactly the stored size.
        const QSize wanted = QSize(ClampToInt(width_), ClampToInt(height_))
                                 .expandedTo(content_->minimumSize())
                                 .boundedTo(content_->maximumSize());
        const QSize diff = wanted - content_->size();
        if (!diff.isNull()) widget_->resize(widget_->size() + diff);
    }
    widget_->raise();
    widget_->activateWindow();
}

void Window::Hide() {
    visible_ = false;
    widget_->hide();
}

void Window::Close() { widget_->close(); }

bool Window::IsShown() const { return widget_->isVisible(); }

void Window::DeliverClose() {
    if (IsEventImplemented(QStringLiteral("Close"))) {
        Guard([this] { events_.tableSet ? events_.close() : Event_Close(); });
    }
    visible_ = false;
}

bool Window::DeliverMouseDown(std::int64_t x, std::int64_t y) {
    if (!IsEventImplemented(QStringLiteral("MouseDown"))) return false;
    return GuardValue(false, [&] { return events_.tableSet ? events_.mouseDown(x, y) : Event_MouseDown(x, y); });
}

bool Window::DeliverKeyDown(const QString& key) {
    if (!IsEventImplemented(QStringLiteral("KeyDown"))) return false;
    return GuardValue(false, [&] { return events_.tableSet ? events_.keyDown(key) : Event_KeyDown(key); });
}

void Window::OnContentResized() {
    const QSize size = content_->size();
    for (Control* c : order_) {
        if (auto* rc = dynamic_cast<RectControl*>(c)) rc->ApplyLocks(size.width(), size.height());
    }
}

// --- placement and look ---

void Window::PlaceOnFirstShow() {
    if (placed_) return;
    placed_ = true;
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area;
    const auto location = static_cast<WindowLocation>(defaultLocation_);
    if (location == WindowLocation::ParentWindowOrMainScreen) {
        Window* front = FrontWindow();
        if (front != nullptr && front != this && front->IsShown()) area = front->Widget()->frameGeometry();
    }
    const bool centred = location == WindowLocation::MainScreen || location == WindowLocation::ParentWindowOrMainScreen;
    if (!area.isValid() && centred && screen != nullptr) {
        area = screen->availableGeometry();
    }
    if (!area.isValid()) return;
    // A fixed-size window takes its size from its layout; a resizable one
    // already has its stored size, which adjustSize would shrink to the hint.
    if (!resizeable_) widget_->adjustSize();
    QSize size = widget_->size();
    if (QLayout* layout = widget_->layout()) size = size.expandedTo(layout->sizeHint());
    QPoint topLeft = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // Centred on a smaller window, a large one could reach past the screen's
    // edges (its title and menu bar out of reach): keep it on the screen.
    if (screen != nullptr) {
        const QRect avail = screen->availableGeometry();
        topLeft.setX(std::max(avail.left(), std::min(topLeft.x(), avail.right() + 1 - size.width())));
        topLeft.setY(std::max(avail.top(), std::min(topLeft.y(), avail.bottom() + 1 - size.height())));
    }
    widget_->move(topLeft);
}

void Window::UpdateFlags() {
    Qt::WindowFlags flags = Qt::Window;
    if (type_ == static_cast<std::int64_t>(WindowType::PlainBox)) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (hasCloseButton_) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (hasMinimizeButton_) flags |= Qt::WindowMinimizeButtonHint;
        if (hasMaximizeButton_ && resizeable_) flags |= Qt::WindowMaximizeButtonHint;
    }
    if (widget_->windowFlags() == flags) return;
    const bool shown = widget_->isVisible();
    widget_->setWindowFlags(flags);
    if (shown) widget_->show();
}

void Window::UpdateGeometry() {
    auto* layout = widget_->Layout();
    const int w = ClampToInt(width_), h = ClampToInt(height_);
    if (!resizeable_) {
        content_->setMinimumSize(0, 0);
        content_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        content_->setFixedSize(w, h);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    } else {
        layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
        content_->setMinimumSize(ClampToInt(minimumWidth_), ClampToInt(minimumHeight_));
        content_->setMaximumSize(ClampToInt(std::max(maximumWidth_, minimumWidth_)),
                                 ClampToInt(std::max(maximumHeight_, minimumHeight_)));
        const QSize wanted = QSize(w, h).expandedTo(content_->minimumSize()).boundedTo(content_->maximumSize());
        int barHeight = 0;
        if (qtMenuBar_ != nullptr && menuBarVisible_) {
            barHeight = qtMenuBar_->hasHeightForWidth() ? qtMenuBar_->heightForWidth(wanted.width())
                                                        : qtMenuBar_->sizeHint().height();
        }
        content_->resize(wanted);
        widget_->resize(wanted.width(), wanted.height() + barHeight);
    }
    layout->invalidate();
}

void Window::SetWidth(std::int64_t v) {
    width_ = v;
    UpdateGeometry();
}
void Window::SetHeight(std::int64_t v) {
    height_ = v;
    UpdateGeometry();
}
void Window::SetMinimumWidth(std::int64_t v) {
    minimumWidth_ = v;
    UpdateGeometry();
}
void Window::SetMinimumHeight(std::int64_t v) {
    minimumHeight_ = v;
    UpdateGeometry();
}
void Window::SetMaximumWidth(std::int64_t v) {
    maximumWidth_ = v;
    UpdateGeometry();
}
void Window::SetMaximumHeight(std::int64_t v) {
    maximumHeight_ = v;
    UpdateGeometry();
}
void Window::SetType(std::int64_t v) {
    type_ = v;
    UpdateFlags();
}
void Window::SetTitle(const QString& title) {
    title_ = title;
    widget_->setWindowTitle(title);
}
void Window::SetHasCloseButton(bool v) {
    hasCloseButton_ = v;
    UpdateFlags();
}
void Window::SetHasMaximizeButton(bool v) {
    hasMaximizeButton_ = v;
    UpdateFlags();
}
void Window::SetHasMinimizeButton(bool v) {
    hasMinimizeButton_ = v;
    UpdateFlags();
}
void Window::SetResizeable(bool v) {
    resizeable_ = v;
    UpdateFlags();
    UpdateGeometry();
}
void Window::SetFullScreen(bool v) {
    fullScreen_ = v;
    if (!IsShown()) return;
    if (v) widget_->showFullScreen();
    else widget_->showNormal();
}
void Window::SetVisible(bool v) {
    if (constructing_ || !constructed_) {
        visible_ = v;
        return;
    }
    if (v) Show();
    else Hide();
}
void Window::SetHasBackgroundColor(bool v) {
    hasBackgroundColor_ = v;
    SetBackgroundColor(backgroundColor_);
}
void Window::SetBackgroundColor(Color c) {
    backgroundColor_ = c;
    QPalette p = content_->palette();
    p.setColor(QPalette::Window, hasBackgroundColor_ ? ToQColor(c) : QApplication::palette().color(QPalette::Window));
    content_->setPalette(p);
}
void Window::SetMenuBarVisible(bool v) {
    menuBarVisible_ = v;
    if (qtMenuBar_ != nullptr) qtMenuBar_->setVisible(v);
    UpdateGeometry();
}

void Window::SetBackdrop(Picture picture) {
    backdrop_ = std::move(picture);
    content_->SetBackdrop(backdrop_);
}

bool Window::SetProperty(const PropertyEntry& e) {
    PropertyDispatch d(e);
    d.On("Width", [&] { SetWidth(e.AsInteger()); })
        .On("Height", [&] { SetHeight(e.AsInteger()); })
        .On("MinimumWidth", [&] { SetMinimumWidth(e.AsInteger()); })
        .On("MinimumHeight", [&] { SetMinimumHeight(e.AsInteger()); })
        .On("MaximumWidth", [&] { SetMaximumWidth(e.AsInteger()); })
        .On("MaximumHeight", [&] { SetMaximumHeight(e.AsInteger()); })
        .On("Type", [&] { SetType(e.AsInteger()); })
        .On("Title", [&] { SetTitle(e.AsText()); })
        .On("HasCloseButton", [&] { SetHasCloseButton(e.AsBoolean()); })
        .On("HasMaximizeButton", [&] { SetHasMaximizeButton(e.AsBoolean()); })
        .On("HasMinimizeButton", [&] { SetHasMinimizeButton(e.AsBoolean()); })
        .On("HasFullScreenButton", [&] { SetHasFullScreenButton(e.AsBoolean()); })
        .On("Resizeable", [&] { SetResizeable(e.AsBoolean()); })
        .On("Composite", [&] { SetComposite(e.AsBoolean()); })
        .On("MacProcId", [&] { SetMacProcId(e.AsInteger()); })
        .On("FullScreen", [&] { SetFullScreen(e.AsBoolean()); })
        .On("DefaultLocation", [&] { SetDefaultLocation(e.AsInteger()); })
        .On("Visible", [&] { SetVisible(e.AsBoolean()); })
        .On("HasBackgroundColor", [&] { SetHasBackgroundColor(e.AsBoolean()); })
        .On("BackgroundColor", [&] { SetBackgroundColor(e.AsColor()); })
        .On("MenuBarVisible", [&] { SetMenuBarVisible(e.AsBoolean()); })
        .On("LiveResize", [&] { SetLiveResize(e.AsBoolean()); });
    return d.Done();
}

// --- controls ---

void Window::AddControl(const QString& name, std::unique_ptr<Control> control) {
    if (!control) throw NilObjectException(QStringLiteral("The control \"%1\" does not exist.").arg(name));
    if (controls_.count(name) != 0) {
        throw RuntimeException(QStringLiteral("A control named \"%1\" exists already.").arg(name));
    }
    Control* c = control.get();
    c->SetName(name);
    controls_.emplace(name, std::move(control));
    order_.push_back(c);
    c->AttachTo(*this);
}

void Window::AddControls(const std::vector<ControlDescription>& controls) {
    for (const ControlDescription& c : controls) {
        std::unique_ptr<Control> control = c.create();
        Control& added = *control;
        AddControl(c.name, std::move(control));
        SetProperties(added, c.list);
        for (const ControlDescription::Binding& bind : c.bindings) bind(*this, added);
    }
}

Control* Window::ControlByName(const QString& name) const {
    auto it = controls_.find(name);
    return it != controls_.end() ? it->second.get() : nullptr;
}

void Window::ThrowIllegalCast(const QString& name, const QString& className) {
    throw IllegalCastException(QStringLiteral("The control \"%1\" is a %2.").arg(name, className));
}

void Window::ApplyTabOrder() {
    std::vector<RectControl*> chain;
    for (Control* c : order_) {
        auto* rc = dynamic_cast<RectControl*>(c);
        if (rc != nullptr && rc->Widget() != nullptr && (rc->Widget()->focusPolicy() & Qt::TabFocus)) {
            chain.push_back(rc);
        }
    }
    std::stable_sort(chain.begin(), chain.end(),
                     [](const RectControl* a, const RectControl* b) { return a->TabIndex() < b->TabIndex(); });
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1]->Widget(), chain[i]->Widget());
}

// --- menus ---

void Window::SetMenuBar(std::shared_ptr<MenuBar> bar) {
    menuBar_ = std::move(bar);
    builtMenuRevision_ = 0;
    UpdateMenuBar();
    UpdateGeometry();
}

void Window::UpdateMenuBar() {
    if (!menuBar_) {
        if (qtMenuBar_ != nullptr) {
            widget_->Layout()->setMenuBar(nullptr);
            delete qtMenuBar_;
            qtMenuBar_ = nullptr;
            actionItems_.clear();
        }
        return;
    }
    if (qtMenuBar_ != nullptr && builtMenuRevision_ == menuBar_->Revision()) return;
    if (qtMenuBar_ == nullptr) {
        qtMenuBar_ = new QMenuBar(widget_.get());
        qtMenuBar_->setNativeMenuBar(false);
        widget_->Layout()->setMenuBar(qtMenuBar_);
    }
    qtMenuBar_->clear();
    actionItems_.clear();

    auto setUp = [this](QAction* action, MenuItem& item) {
        action->setObjectName(item.Name());
        action->setVisible(item.Visible());
        action->setEnabled(item.Enabled());
        actionItems_[action] = &item;
    };
    std::function<void(QMenu*, MenuItem&)> fill = [&](QMenu* menu, MenuItem& parent) {
        for (std::size_t i = 0; i < parent.Count(); ++i) {
            MenuItem& item = parent.Item(i);
            if (item.IsSeparator()) {
                setUp(menu->addSeparator(), item);
            } else if (item.Count() > 0) {
                QMenu* sub = menu->addMenu(item.Text());
                setUp(sub->menuAction(), item);
                fill(sub, item);
            } else {
                QAction* action = menu->addAction(item.Text());
                if (!item.CommandKey().isEmpty()) {
                    action->setShortcut(QKeySequence(item.CommandKey(), QKeySequence::PortableText));
                }
                setUp(action, item);
                MenuItem* target = &item;
                QObject::connect(action, &QAction::triggered, widget_.get(),
                                 [this, target] { RouteMenuItem(*target); });
            }
        }
    };
    for (std::size_t i = 0; i < menuBar_->Count(); ++i) {
        MenuItem& menuItem = menuBar_->Item(i);
        QMenu* menu = qtMenuBar_->addMenu(menuItem.Text());
        setUp(menu->menuAction(), menuItem);
        fill(menu, menuItem);
    }
    qtMenuBar_->setVisible(menuBarVisible_);
    builtMenuRevision_ = menuBar_->Revision();
}

void Window::AddMenuHandler(const QString& itemName, std::function<bool()> handler) {
    menuHandlers_[itemName] = std::move(handler);
}

bool Window::HasMenuHandler(const QString& itemName) const { return menuHandlers_.count(itemName) != 0; }

QAction* Window::MenuAction(const QString& itemName) const {
    const_cast<Window*>(this)->UpdateMenuBar();
    for (const auto& [action, item] : actionItems_) {
        if (item->Name() == itemName) return action;
    }
    return nullptr;
}

void Window::ChooseMenuItem(const QString& itemName) {
    QAction* action = MenuAction(itemName);
    if (action == nullptr) {
        throw NilObjectException(QStringLiteral("The menu item \"%1\" does not exist.").arg(itemName));
    }
    action->trigger();
}

void Window::RouteMenuItem(MenuItem& item) {
    Guard([&] {
        auto it = menuHandlers_.find(item.Name());
        if (it != menuHandlers_.end() && it->second && it->second()) return;
        item.Event_Action();
    });
}

// ------------------------------------------------------- implicit windows

Window* CurrentImplicitWindow(const QString& className) {
    auto& windows = ImplicitWindows();
    auto it = windows.find(className);
    return it != windows.end() ? it->second.get() : nullptr;
}

void SetImplicitWindow(const QString& className, std::unique_ptr<Window> window) {
    ImplicitWindows()[className] = std::move(window);
}

void DestroyImplicitWindows() {
    // Move them out first: a window's destruction must not find itself in the
    // registry half-destroyed.
    auto windows = std::move(ImplicitWindows());
    ImplicitWindows().clear();
    windows.clear();
}

std::size_t testseam::ImplicitWindowCount() { return ImplicitWindows().size(); }

Window* FrontWindow() { return Window::FromWidget(QApplication::activeWindow()); }

}  // namespace fw
