#pragma once

// Windows.
//
// How a window class is written: the program's own windows are the examples,
// src/shell/controlwnd.h and .cpp in full and aboutwnd.h and .cpp in small.
// A window class
//   - derives from Window (the program's windows that carry its menu bar
//     derive from MenuBarWindow, src/shell/menubar1.h);
//   - gives its current instance through GetImplicitWindow with its class
//     name (its static Instance());
//   - sets its event table in its constructor (HandleEvents): the window
//     events it handles, each bound to its handler. The framework raises these
//     and no others, and IsEventImplemented answers from this table;
//   - names each control once, as a ControlName constant with the control's
//     class, beside the control's accessor (ControlAs: a nil Ref when the name
//     is not registered);
//   - keeps its controls' descriptions (ControlDescription, below) in one list
//     in creation order, each with its stored settings and the handlers its
//     events are bound to, and hands that list to AddControls in its
//     CreateControls0;
//   - applies its own stored settings in Layout (SetProperties, after setting
//     what the list cannot hold: the menu bar, a backdrop).
// Construction (Constructor) raises Layout, then CreateControls, then
// AddMenuHandlers; then every control's Open event, once all controls exist;
// then the window shows itself when its stored Visible is True.
//
// The framework owns implicit windows: a program keeps no reference to them and
// asks GetImplicitWindow again when it needs the window. Closing a window hides
// it (after its Close event, when the class handles Close), so the next
// reference finds the same window. Every event runs inside the guard (guard.h).
//
// Geometry: Width, Height, the minimum and maximum sizes and the controls'
// positions are in the content area, below the window's menu bar.

#include "control.h"
#include "picture.h"
#include "propertylist.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

class QAction;
class QMenuBar;
class QWidget;

namespace fw {

class MenuBar;
class MenuItem;

namespace detail {
class WindowWidget;
class ContentWidget;
}  // namespace detail

// Window Type: 0 an ordinary titled window, 5 a frameless box. Other numbers
// are shown as titled windows.
enum class WindowType : std::int64_t { Document = 0, PlainBox = 5 };
// DefaultLocation: 0 where the system puts it, 2 centred on the main screen,
// 3 centred on the parent window (the front window when it is first shown) or
// else on the main screen. Other numbers are treated as 0.
enum class WindowLocation : std::int64_t { Default = 0, MainScreen = 2, ParentWindowOrMainScreen = 3 };

// The text that a key press delivers to a window's KeyDown. A key typed
// without Ctrl, Alt or Meta gives its KeyText (control.h). A chord, and a key
// that types nothing (F1 to F12, Home, Page Up ...), gives the key's name with
// its modifiers, as QKeySequence spells them in portable text ("F5", "Home",
// "Ctrl+C", "Shift+F5"). A modifier or lock key pressed alone (Shift, Ctrl,
// Alt, Meta, Caps Lock ...) gives an empty text: it is not delivered.
QString WindowKeyText(int qtKey, Qt::KeyboardModifiers modifiers, const QString& typedText);

// A window class's event table: the window events it handles, each bound to
// one of its methods; the events left null it does not handle. Given once, in
// the class's constructor (Window::HandleEvents).
template <class W>
struct WindowEvents {
    void (W::*layout)() = nullptr;
    void (W::*createControls)() = nullptr;
    void (W::*addMenuHandlers)() = nullptr;
    void (W::*close)() = nullptr;
    bool (W::*mouseDown)(std::int64_t x, std::int64_t y) = nullptr;
    bool (W::*keyDown)(const QString& key) = nullptr;
};

// One control of a window, described once: the name it is registered under,
// the class it is created as, its stored settings and the window's handlers
// its events are bound to. Made by Describe, handlers added with On:
//
//     fw::Describe(ControlWnd::kCalcBtn, CalcBtnList())
//         .On(fw::Event::MouseDown, &ControlWnd::calcBtn_MouseDown)
//
// A window class keeps its controls' descriptions in one list, in creation
// order, and hands it to Window::AddControls.
struct ControlDescription {
    using Binding = std::function<void(Window& window, Control& control)>;

    QString name;
    std::unique_ptr<Control> (*create)();
    PropertyList list;
    std::vector<Binding> bindings;  // run in order once the list is applied

    // Binds the control's `event` to `handler`, a method of the window class
    // W whose first parameter is the control's class C (signatures by event
    // as for fw::Bind, control.h).
    template <class W, class C>
    ControlDescription On(Event event, void (W::*handler)(C&)) && {
        return std::move(*this).Add(BindingOf<W, C>(event, handler));
    }
    template <class W, class C>
    ControlDescription On(Event event, bool (W::*handler)(C&, const QString&)) && {
        return std::move(*this).Add(BindingOf<W, C>(event, handler));
    }
    template <class W, class C>
    ControlDescription On(Event event, bool (W::*handler)(C&, std::int64_t, std::int64_t)) && {
        return std::move(*this).Add(BindingOf<W, C>(event, handler));
    }

private:
    // Raises IllegalCastException when the control is not a C or the window
    // not a W.
    template <class W, class C, class Handler>
    static Binding BindingOf(Event event, Handler handler) {
        return [event, handler](Window& window, Control& control) {
            C* c = dynamic_cast<C*>(&control);
            W* w = dynamic_cast<W*>(&window);
            if (c == nullptr || w == nullptr) ThrowHandlerOfAnotherClass(control.Name());
            Bind(*c, event, w, handler);
        };
    }
    [[noreturn]] static void ThrowHandlerOfAnotherClass(const QString& controlName);
    ControlDescription Add(Binding binding) && {
        bindings.push_back(std::move(binding));
        return std::move(*this);
    }
};

template <class T>
ControlDescription Describe(ControlName<T> name, PropertyList list) {
    static_assert(std::is_base_of_v<Control, T>);
    return {name.ToString(), [] { return std::unique_ptr<Control>(std::make_unique<T>()); }, std::move(list), {}};
}

// The description named `name` in `controls`, or nullptr.
const ControlDescription* FindDescription(const std::vector<ControlDescription>& controls, const QString& name);

class Window : public PropertyTarget {
public:
    Window();
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Builds the window: Layout, CreateControls, AddMenuHandlers, the controls'
    // Open events (in creation order), the tab order; then shows the window
    // when Visible is True. An exception from Layout, CreateControls or
    // AddMenuHandlers passes to the caller; one from an Open handler goes to
    // the unhandled-exception routine.
    void Constructor();
    bool IsConstructed() const { return constructed_; }

    // --- construction events ---
    // A class with an event table (HandleEvents) has them raised through its
    // table; one without has these methods called.
    virtual void Layout() {}
    virtual void CreateControls() { CreateControls0(); }
    virtual void CreateControls0() {}
    virtual void AddMenuHandlers() {}

    // --- window events, delivered only when IsEventImplemented says so ---
    // A class with an event table has them delivered through its table.
    // Close: the user closed the window (or Close() was called). The window is
    // hidden afterwards.
    virtual void Event_Close() {}
    // MouseDown: a press in the content area, at content coordinates.
    virtual bool Event_MouseDown(std::int64_t x, std::int64_t y);
    // KeyDown: a key that no control consumed, with its text (see
    // WindowKeyText): every key but a modifier or lock key pressed alone.
    virtual bool Event_KeyDown(const QString& key);
    // Whether the window's class handles the event `eventName` ("Layout",
    // "CreateControls", "AddMenuHandlers", "Close", "MouseDown", "KeyDown"):
    // whether its event table binds it. Without a table it handles none.
    virtual bool IsEventImplemented(const QString& eventName) const;

    // --- showing ---
    void Show();
    void Hide();
    // Closes the window as the user would: Close event, then hidden.
    void Close();
    // Whether the window is shown on screen.
    bool IsShown() const;

    // --- properties (stored window settings) ---
    std::int64_t Width() const { return width_; }
    void SetWidth(std::int64_t v);
    std::int64_t Height() const { return height_; }
    void SetHeight(std::int64_t v);
    std::int64_t MinimumWidth() const { return minimumWidth_; }
    void SetMinimumWidth(std::int64_t v);
    std::int64_t MinimumHeight() const { return minimumHeight_; }
    void SetMinimumHeight(std::int64_t v);
    std::int64_t MaximumWidth() const { return maximumWidth_; }
    void SetMaximumWidth(std::int64_t v);
    std::int64_t MaximumHeight() const { return maximumHeight_; }
    void SetMaximumHeight(std::int64_t v);
    std::int64_t Type() const { return type_; }
    void SetType(std::int64_t v);
    QString Title() const { return title_; }
    void SetTitle(const QString& title);
    bool HasCloseButton() const { return hasCloseButton_; }
    void SetHasCloseButton(bool v);
    bool HasMaximizeButton() const { return hasMaximizeButton_; }
    void SetHasMaximizeButton(bool v);
    bool HasMinimizeButton() const { return hasMinimizeButton_; }
    void SetHasMinimizeButton(bool v);
    bool HasFullScreenButton() const { return hasFullScreenButton_; }
    void SetHasFullScreenButton(bool v) { hasFullScreenButton_ = v; }
    bool Resizeable() const { return resizeable_; }
    void SetResizeable(bool v);
    bool Composite() const { return composite_; }
    void SetComposite(bool v) { composite_ = v; }
    std::int64_t MacProcId() const { return macProcId_; }
    void SetMacProcId(std::int64_t v) { macProcId_ = v; }
    bool FullScreen() const { return fullScreen_; }
    void SetFullScreen(bool v);
    std::int64_t DefaultLocation() const { return defaultLocation_; }
    void SetDefaultLocation(std::int64_t v) { defaultLocation_ = v; }
    // Visible: while the window is being built, True means "show when built";
    // afterwards it shows or hides the window.
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool HasBackgroundColor() const { return hasBackgroundColor_; }
    void SetHasBackgroundColor(bool v);
    Color BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(Color c);
    bool MenuBarVisible() const { return menuBarVisible_; }
    void SetMenuBarVisible(bool v);
    bool LiveResize() const { return liveResize_; }
    void SetLiveResize(bool v) { liveResize_ = v; }

    // The window's menu bar (shared object); the window shows its own Qt menu
    // bar built from it. Nil when none was set.
    void SetMenuBar(std::shared_ptr<MenuBar> bar);
    MenuBar* GetMenuBar() const { return menuBar_.get(); }

    // The picture drawn behind the content, at its top-left corner.
    void SetBackdrop(Picture picture);
    const Picture& Backdrop() const { return backdrop_; }

    // --- controls ---
    // Registers `control` under `name` (which becomes its Name) and places it
    // in the window. Raises RuntimeException for a nil control or a name that
    // is taken.
    void AddControl(const QString& name, std::unique_ptr<Control> control);
    // The control registered under `name`, or nullptr.
    Control* ControlByName(const QString& name) const;
    // The control registered under `name` as a T: a nil Ref when the name is
    // not registered (using it raises NilObjectException); raises
    // IllegalCastException when the control is not a T.
    template <class T>
    Ref<T> ControlAs(const QString& name) const {
        static_assert(std::is_base_of_v<Control, T>);
        Control* c = ControlByName(name);
        if (c == nullptr) return Ref<T>(nullptr, QStringLiteral("control \"%1\"").arg(name));
        T* t = dynamic_cast<T*>(c);
        if (t == nullptr) ThrowIllegalCast(name, c->ClassName());
        return Ref<T>(t);
    }
    // The control named by `name`, as its class; as ControlAs above.
    template <class T>
    Ref<T> ControlAs(ControlName<T> name) const {
        return ControlAs<T>(name.ToString());
    }
    // Creates the described controls in order: each is created as its class,
    // registered under its name (AddControl), set from its stored list
    // (SetProperties) and bound to its handlers. An exception passes to the
    // caller.
    void AddControls(const std::vector<ControlDescription>& controls);
    // Controls in creation order.
    const std::vector<Control*>& Controls() const { return order_; }

    // --- menus ---
    // Registers the handler for the menu item `itemName` (replacing an earlier
    // one). Choosing the item while this window is in front runs it; when there
    // is none, or it returns false, the item's class action runs.
    void AddMenuHandler(const QString& itemName, std::function<bool()> handler);
    template <class W>
    void AddMenuHandler(const QString& itemName, W* target, bool (W::*method)()) {
        AddMenuHandler(itemName, [target, method] { return (target->*method)(); });
    }
    bool HasMenuHandler(const QString& itemName) const;
    // The Qt action of the item `itemName` in this window's menu bar, or nullptr.
    QAction* MenuAction(const QString& itemName) const;
    // Chooses the item `itemName` as the user would, by triggering its action
    // in this window's menu bar. Raises NilObjectException when the window's
    // bar has no such item.
    void ChooseMenuItem(const QString& itemName);
    // Runs the routing for `item` chosen while this window is in front.
    void RouteMenuItem(MenuItem& item);

    // --- Qt side ---
    QWidget* Widget() const;         // the top-level widget
    QWidget* ContentWidget() const;  // the content area (controls' parent)
    QMenuBar* QtMenuBar() const;     // nullptr without a menu bar

    // The window object of a top-level widget, or nullptr.
    static Window* FromWidget(const QWidget* widget);

    bool SetProperty(const PropertyEntry& entry) override;
    QString ClassName() const override { return QStringLiteral("Window"); }

    // Used by the framework's widgets.
    void OnContentResized();
    bool DeliverMouseDown(std::int64_t x, std::int64_t y);
    bool DeliverKeyDown(const QString& key);
    void DeliverClose();

protected:
    // Sets the class's event table (see WindowEvents); `self` is the window
    // itself. Called once, from the class's constructor.
    template <class W>
    void HandleEvents(W* self, const WindowEvents<W>& events) {
        static_assert(std::is_base_of_v<Window, W>);
        EventHandlers& h = events_;
        h.tableSet = true;
        if (events.layout) h.layout = [self, m = events.layout] { (self->*m)(); };
        if (events.createControls) h.createControls = [self, m = events.createControls] { (self->*m)(); };
        if (events.addMenuHandlers) h.addMenuHandlers = [self, m = events.addMenuHandlers] { (self->*m)(); };
        if (events.close) h.close = [self, m = events.close] { (self->*m)(); };
        if (events.mouseDown) {
            h.mouseDown = [self, m = events.mouseDown](std::int64_t x, std::int64_t y) { return (self->*m)(x, y); };
        }
        if (events.keyDown) h.keyDown = [self, m = events.keyDown](const QString& key) { return (self->*m)(key); };
    }

private:
    // The event table, with the class's methods bound to the window.
    struct EventHandlers {
        bool tableSet = false;
        std::function<void()> layout, createControls, addMenuHandlers, close;
        std::function<bool(std::int64_t, std::int64_t)> mouseDown;
        std::function<bool(const QString&)> keyDown;
    };

    [[noreturn]] static void ThrowIllegalCast(const QString& name, const QString& className);
    void UpdateFlags();
    void UpdateGeometry();
    void UpdateMenuBar();
    void ApplyTabOrder();
    void PlaceOnFirstShow();

    std::unique_ptr<detail::WindowWidget> widget_;
    detail::ContentWidget* content_ = nullptr;
    QMenuBar* qtMenuBar_ = nullptr;
    std::uint64_t builtMenuRevision_ = 0;
    std::map<QAction*, MenuItem*> actionItems_;

    EventHandlers events_;
    std::map<QString, std::unique_ptr<Control>> controls_;
    std::vector<Control*> order_;
    std::map<QString, std::function<bool()>> menuHandlers_;
    std::shared_ptr<MenuBar> menuBar_;
    Picture backdrop_;

    bool constructing_ = false;
    bool constructed_ = false;
    bool placed_ = false;

    std::int64_t width_ = 300, height_ = 300;
    std::int64_t minimumWidth_ = 64, minimumHeight_ = 64;
    std::int64_t maximumWidth_ = 32000, maximumHeight_ = 32000;
    std::int64_t type_ = 0;
    QString title_;
    bool hasCloseButton_ = true, hasMaximizeButton_ = true, hasMinimizeButton_ = true;
    bool hasFullScreenButton_ = false, resizeable_ = true, composite_ = false;
    std::int64_t macProcId_ = 0;
    bool fullScreen_ = false;
    std::int64_t defaultLocation_ = 0;
    bool visible_ = true;
    bool hasBackgroundColor_ = false;
    Color backgroundColor_{0xff, 0xff, 0xff, 0x00};
    bool menuBarVisible_ = true, liveResize_ = true;
};

// --- implicit windows: one current instance per class name ---

// The current window of `className`, or nullptr.
Window* CurrentImplicitWindow(const QString& className);
// Makes `window` the current window of `className` (the framework owns it).
void SetImplicitWindow(const QString& className, std::unique_ptr<Window> window);
// Destroys every implicit window (the runtime's finalisers; tests).
void DestroyImplicitWindows();

// The current window of `className`; when there is none, creates a T, builds
// it (Constructor) and makes it the current one. A window whose construction
// raises is destroyed and the exception passes to the caller.
template <class T>
T& GetImplicitWindow(const QString& className) {
    static_assert(std::is_base_of_v<Window, T>);
    if (Window* w = CurrentImplicitWindow(className)) {
        T* t = dynamic_cast<T*>(w);
        if (t == nullptr) {
            throw IllegalCastException(QStringLiteral("The window \"%1\" is of another class.").arg(className));
        }
        return *t;
    }
    auto window = std::make_unique<T>();
    T& ref = *window;
    ref.Constructor();
    SetImplicitWindow(className, std::move(window));
    return ref;
}

// The window in front (the active one), or nullptr.
Window* FrontWindow();

}  // namespace fw
