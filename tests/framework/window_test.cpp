// A small window built from stored property lists, driven with real key and
// mouse events.

#include "framework.h"
#include "scripteddialogs.h"
#include "testseam.h"
#include "ui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using fw::PropertyListBuilder;

namespace {

// The stored lists hold only the entries the tests look at, or that change
// what they see; everything else keeps the framework's defaults.

fw::PropertyList WindowList(std::int64_t width, std::int64_t height, bool resizeable, std::int64_t type = 0,
                            std::int64_t location = 0) {
    // Builds the window list. The maximum of 800 by 900 is what the WindowSizes test expects after
    // it asks for 2000 by 2000. EventWnd passes type 5 and location 2, and the
    // FramelessBoxCentredOnTheScreen test expects that pair to give a frameless window centred on
    // the screen. ChildWnd passes location 3, which the tests expect to centre it on the front
    // window.
    return PropertyListBuilder()
        .Integer("Width", width)
        .Integer("Height", height)
        .Integer("MaximumWidth", 800)
        .Integer("MaximumHeight", 900)
        .Enum64("Type", type)
        .Text("Title", "Test Window")
        .Boolean("Resizeable", resizeable)
        .Enum64("DefaultLocation", location)
        .Boolean("HasBackgroundColor", true)
        .Colour("BackgroundColor", fw::kWhite)
        .Build();
}

// The field spans x 149 to 209 and y 124 to 144. TextAlignment 2 is checked as Qt::AlignHCenter.
// The limit of 4 is why typing "1234" after "7" leaves "7123": the key filter lets the 4 through,
// but the line edit refuses it.
fw::PropertyList FieldList() {
    return PropertyListBuilder()
        .ControlHead("Fld", 149, 124, 60, 20, false, false, false, false, 0, true)
        .Single("FontSize", 12)
        .Enum64("TextAlignment", 2)
        .Integer("MaximumCharactersAllowed", 4)
        .Build();
}

// Every button gets the fixed top of 170 and a size of 100 by 40, so only the left varies. Btn at
// 20 spans 20 to 120 and Off at 200 spans 200 to 300, so the two never overlap. The tooltip is
// derived from the caption: "Go" gives "Tip of Go".
fw::PropertyList ButtonList(const QString& name, std::int64_t left, const QString& caption, bool enabled) {
    return PropertyListBuilder()
        .ControlHead(name, left, 170, 100, 40, false, false, false, false, 4, false)
        .Text("Caption", caption)
        .Boolean("Enabled", enabled)
        .Text("Tooltip", "Tip of " + caption)
        .Single("FontSize", 16)
        .Boolean("Bold", true)
        .Build();
}

// TextAlignment 3 is checked as Qt::AlignRight. The test compares the label's text colour only
// with the first three components, as red, green and blue.
fw::PropertyList LabelList() {
    return PropertyListBuilder()
        .ControlHead("Lbl", 20, 124, 123, 20, false, false, false, false, 3, true)
        .Enum64("TextAlignment", 3)
        .Colour("TextColor", fw::Color{0x00, 0x7d, 0x80, 0x00})
        .Text("Value", "Number of variables:")
        .Build();
}

// With HasHorizontalScrollbar true, the test expects the scroll bar to be always on and no line
// wrap. ResizableWnd sets it false and gets wrapping at the widget width. For the "courier" font,
// the test checks only that the font actually shown is fixed-pitch, not its family name.
fw::PropertyList AreaList() {
    return PropertyListBuilder()
        .ControlHead("Area", 20, 220, 360, 60, true, true, true, true, 12, false)
        .Boolean("Multiline", true)
        .Boolean("HasHorizontalScrollbar", true)
        .Text("FontName", "courier")
        .Single("FontSize", 10)
        .Build();
}

// The canvas has no entries beyond its head; it matters only for the Open handler that TestWnd
// binds to it.
fw::PropertyList CanvasList() {
    return PropertyListBuilder().ControlHead("Cnv", 11, 4, 64, 65, false, false, false, false, 9, false).Build();
}

// The timer tests rely on these run modes: 0 never fires, 1 fires once and then resets RunMode to
// 0, and 2 repeats. Applying a list with mode 1 starts the timer even when no window owns it.
fw::PropertyList TimerList(std::int64_t mode, std::int64_t period) {
    return PropertyListBuilder().Enum64("RunMode", mode).Integer("Period", period).Build();
}

// A window with one control of each kind, its handlers recording what they
// receive. The canvas is created before the buttons, whose state its Open
// handler sets.
class TestWnd : public fw::Window {
public:
    // CreateControls0 reads these two fields, so a test must set them before calling
    // Constructor(). The defaults leave the timer off, so it never fires during the WindowTest
    // cases.
    std::int64_t timerMode = 0;
    std::int64_t timerPeriod = 1000;

    void Layout() override { fw::SetProperties(*this, WindowList(400, 300, false)); }

    // Each control is registered by name before its list is applied, because Lbl(), Fld() and the
    // other accessors find it by that name. The canvas comes before Btn, Off, Area and Tmr, yet
    // its Open handler sees all of them. The first test checks this, showing that Open is raised
    // only after this method returns. Off's list enables it, but Cnv_Open then disables it.
    void CreateControls0() override {
        AddControl("Lbl", std::make_unique<fw::Label>());
        fw::SetProperties(Lbl(), LabelList());
        AddControl("Fld", std::make_unique<fw::TextField>());
        fw::SetProperties(Fld(), FieldList());
        fw::Bind(*Fld(), fw::Event::KeyDown, this, &TestWnd::Fld_KeyDown);
        AddControl("Cnv", std::make_unique<fw::Canvas>());
        fw::SetProperties(Cnv(), CanvasList());
        fw::Bind(*Cnv(), fw::Event::Open, this, &TestWnd::Cnv_Open);
        AddControl("Btn", std::make_unique<fw::PushButton>());
        fw::SetProperties(Btn(), ButtonList("Btn", 20, "Go", true));
        fw::Bind(*Btn(), fw::Event::MouseDown, this, &TestWnd::Btn_MouseDown);
        fw::Bind(*Btn(), fw::Event::Action, this, &TestWnd::Btn_Action);
        AddControl("Off", std::make_unique<fw::PushButton>());
        fw::SetProperties(Off(), ButtonList("Off", 200, "Off", true));
        AddControl("Area", std::make_unique<fw::TextArea>());
        fw::SetProperties(Area(), AreaList());
        AddControl("Tmr", std::make_unique<fw::Timer>());
        fw::SetProperties(Tmr(), TimerList(timerMode, timerPeriod));
        fw::Bind(*Tmr(), fw::Event::Action, this, &TestWnd::Tmr_Action);
    }

    // Each accessor looks the control up on every call. For an unknown name it returns a nil Ref,
    // as Missing() shows. For a control of another class it throws IllegalCastException instead of
    // returning nil.
    fw::Ref<fw::Label> Lbl() const { return ControlAs<fw::Label>("Lbl"); }
    fw::Ref<fw::TextField> Fld() const { return ControlAs<fw::TextField>("Fld"); }
    fw::Ref<fw::Canvas> Cnv() const { return ControlAs<fw::Canvas>("Cnv"); }
    fw::Ref<fw::PushButton> Btn() const { return ControlAs<fw::PushButton>("Btn"); }
    fw::Ref<fw::PushButton> Off() const { return ControlAs<fw::PushButton>("Off"); }
    fw::Ref<fw::TextArea> Area() const { return ControlAs<fw::TextArea>("Area"); }
    fw::Ref<fw::Timer> Tmr() const { return ControlAs<fw::Timer>("Tmr"); }

    // Lets digits, Backspace and Tab through; beeps at anything else.
    virtual bool Fld_KeyDown(fw::TextField&, const QString& key) {
        // The key is recorded before any filtering, so keys also holds the keys that are rejected.
        keys.append(key);
        // An empty key gives 0, which fails every test below and is beeped at.
        const char16_t c = key.isEmpty() ? 0 : key.at(0).unicode();
        // Code 8 is Backspace and 9 is Tab. Returning false lets the field handle the key, and
        // returning true consumes it. For "7a.- 8", the 7 and 8 pass while a, ".", "-" and the
        // space each beep, which gives the four beeps and the text "78".
        if ((c >= u'0' && c <= u'9') || c == 8 || c == 9) return false;
        fw::Beep();
        return true;
    }
    virtual void Cnv_Open(fw::Canvas&) {
        // The flag is true only if the controls added after the canvas already exist when Open
        // runs.
        openSawAllControls = !Tmr().IsNil() && !Off().IsNil();
        Off()->SetEnabled(false);
    }
    virtual bool Btn_MouseDown(fw::PushButton&, std::int64_t x, std::int64_t y) {
        // The press is recorded first, so it counts even when a later step throws. The steps after
        // it run in a fixed order: a one-time throw, use of the missing control, the modal dialog,
        // and then the consume flag.
        presses.emplace_back(static_cast<int>(x), static_cast<int>(y));
        if (throwOnPress) {
            // The flag is cleared before the throw, so only the first press fails and the next one
            // runs normally.
            throwOnPress = false;
            throw fw::IOException("Could not write the file \"results.txt\".");
        }
        // Calling through the nil Ref throws NilObjectException. That exception reaches the
        // unhandled-exception routine, whose message names "NoSuchButton".
        if (useMissingControl) Missing()->SetEnabled(true);
        if (modalOnPress) {
            // A real modal dialog, as the file and message dialogs are: it
            // blocks this window while it is open.
            QDialog dialog(Widget());
            // The zero-delay shot is queued with the dialog as its context and runs once exec()
            // spins its own event loop. The dialog therefore closes without input and would not
            // fire if it were already destroyed.
            QTimer::singleShot(0, &dialog, &QDialog::accept);
            dialog.exec();
        }
        // Returning false lets the button take the press and later raise Action; returning true
        // stops it there.
        return consumePress;
    }
    virtual void Btn_Action(fw::PushButton&) { ++actions; }
    virtual void Tmr_Action(fw::Timer&) { ++timerFirings; }

    // No control has this name, so the Ref is nil and dereferencing it throws.
    fw::Ref<fw::PushButton> Missing() const { return ControlAs<fw::PushButton>("NoSuchButton"); }

    // Tests read these fields after sending events. The flags below them change Btn_MouseDown and
    // are set by a test before its click.
    QStringList keys;
    std::vector<QPoint> presses;
    int actions = 0;
    int timerFirings = 0;
    bool openSawAllControls = false;
    bool consumePress = false;
    bool throwOnPress = false;
    bool useMissingControl = false;
    bool modalOnPress = false;
};

class WindowTest : public ::testing::Test {
protected:
    // Each test gets a fresh window. Constructor() is a separate call because overrides such as
    // Layout are not dispatched from a C++ base constructor; the EventTables test shows it raising
    // Layout and then CreateControls. The window is shown and activated so that the real key and
    // mouse events reach it.
    void SetUp() override {
        window = std::make_unique<TestWnd>();
        window->Constructor();
        fwtest::ShowAndActivate(*window);
    }
    // The window is destroyed at the end of each test, so no window is left over to become the
    // front window for the next test.
    void TearDown() override { window.reset(); }

    std::unique_ptr<TestWnd> window;
};

TEST_F(WindowTest, StoredPropertiesLandOnTheWidgets) {
    TestWnd& w = *window;
    // The content widget is checked rather than the top-level widget, whose size can also include
    // a menu bar.
    EXPECT_EQ(w.ContentWidget()->size(), QSize(400, 300));
    EXPECT_EQ(w.Widget()->windowTitle(), "Test Window");
    EXPECT_EQ(w.Fld()->Widget()->geometry(), QRect(149, 124, 60, 20));
    EXPECT_EQ(w.Btn()->Widget()->geometry(), QRect(20, 170, 100, 40));
    EXPECT_EQ(w.Area()->Widget()->geometry(), QRect(20, 220, 360, 60));
    EXPECT_EQ(w.Fld()->LineEdit()->maxLength(), 4);
    // The mask drops the vertical alignment bits, which the widget also carries.
    EXPECT_EQ(w.Fld()->LineEdit()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(w.Btn()->Caption(), "Go");
    EXPECT_EQ(w.Btn()->Tooltip(), "Tip of Go");
    EXPECT_TRUE(w.Btn()->Button()->font().bold());
    EXPECT_DOUBLE_EQ(w.Btn()->Button()->font().pointSizeF(), 16.0);
    EXPECT_DOUBLE_EQ(w.Fld()->LineEdit()->font().pointSizeF(), 12.0);
    EXPECT_EQ(w.Lbl()->Text(), "Number of variables:");
    EXPECT_EQ(w.Lbl()->LabelWidget()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(w.Lbl()->LabelWidget()->palette().color(QPalette::WindowText), QColor(0x00, 0x7d, 0x80));
    EXPECT_TRUE(QFontInfo(w.Area()->ShownFont()).fixedPitch());
    EXPECT_EQ(w.Area()->Editor()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(w.Area()->Editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The canvas's Open ran after every control existed, and its change held.
    EXPECT_TRUE(w.openSawAllControls);
    EXPECT_FALSE(w.Off()->Enabled());
    EXPECT_TRUE(w.Btn()->Enabled());
    // The content's background is the stored white.
    EXPECT_EQ(w.ContentWidget()->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(WindowTest, KeyFilterSeesEveryTypedKeyAndConsumesTheRejectedOnes) {
    // The beep count is cumulative, so only the difference from this baseline is compared.
    const int beeps = fw::testseam::BeepCount();
    fwtest::TypeText(*window->Fld(), "7a.- 8");
    EXPECT_EQ(window->Fld()->Text(), "78");
    EXPECT_EQ(fw::testseam::BeepCount() - beeps, 4);
    // Backspace passes the filter and edits the field.
    fwtest::PressKey(*window->Fld(), Qt::Key_Backspace);
    EXPECT_EQ(window->Fld()->Text(), "7");
    // The field's own limit refuses a fifth character.
    fwtest::TypeText(*window->Fld(), "1234");
    // The 1, 2 and 3 fill the field to its limit of 4. The 4 passes the filter without a beep, but
    // the line edit refuses it.
    EXPECT_EQ(window->Fld()->Text(), "7123");
    // A lone Shift types nothing and is not delivered.
    window->keys.clear();
    fwtest::PressKey(*window->Fld(), Qt::Key_Shift);
    // The handler never ran for Shift, so the framework filters out a lone modifier before any
    // handler sees it.
    EXPECT_TRUE(window->keys.isEmpty());
}

TEST_F(WindowTest, SpecialKeysArriveAsTheirCodes) {
    struct Case {
        Qt::Key key;
        char16_t code;
    };
    // The expected codes: Return and Enter both give 13, the four arrows give 28 to 31, and Delete
    // gives 127.
    const Case cases[] = {{Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},   {Qt::Key_Return, 13},
                          {Qt::Key_Enter, 13},    {Qt::Key_Left, 28}, {Qt::Key_Right, 29},
                          {Qt::Key_Up, 30},       {Qt::Key_Down, 31}, {Qt::Key_Delete, 127}};
    for (const Case& c : cases) {
        // Tab passes the filter, so the field handles it and focus can move away; focus is
        // restored before each key.
        window->Fld()->SetFocus();
        window->keys.clear();
        fwtest::PressKey(*window->Fld(), c.key);
        // ASSERT rather than EXPECT stops the case before first() could be called on an empty
        // list.
        ASSERT_EQ(window->keys.size(), 1) << "key " << c.key;
        EXPECT_EQ(window->keys.first(), QString(QChar(c.code))) << "key " << c.key;
    }
}

TEST_F(WindowTest, MouseDownRunsWithThePositionAndTrueConsumesThePress) {
    // The position is given relative to the button and arrives unchanged in the handler.
    fwtest::Click(*window->Btn(), QPoint(10, 12));
    ASSERT_EQ(window->presses.size(), 1u);
    EXPECT_EQ(window->presses[0], QPoint(10, 12));
    EXPECT_EQ(window->actions, 1);  // False: the button acts as usual

    window->consumePress = true;
    // With no position, the click lands at a default point; only the count is checked.
    fwtest::Click(*window->Btn());
    EXPECT_EQ(window->presses.size(), 2u);
    EXPECT_EQ(window->actions, 1);  // True: the press never reached the button
}

TEST_F(WindowTest, DisabledControlsRunNoHandler) {
    window->Btn()->SetEnabled(false);
    fwtest::Click(*window->Btn());
    EXPECT_TRUE(window->presses.empty());
    EXPECT_EQ(window->actions, 0);

    window->Fld()->SetFocus();
    // Focus is given first, so the key would have reached the field had it still been enabled.
    window->Fld()->SetEnabled(false);
    // The key is sent straight to the widget through QTest rather than through fwtest, so nothing
    // in the framework's helpers can skip the disabled field.
    QTest::keyClick(window->Fld()->Widget(), Qt::Key_A);
    EXPECT_TRUE(window->keys.isEmpty());

    // Re-enabling restores normal handling, so disabling leaves nothing behind.
    window->Btn()->SetEnabled(true);
    fwtest::Click(*window->Btn());
    EXPECT_EQ(window->presses.size(), 1u);
    EXPECT_EQ(window->actions, 1);
}

TEST_F(WindowTest, PressWhoseHandlerRanAModalDialogLeavesTheButtonUp) {
    // While a modal dialog blocks the window, Qt drops the release of this
    // press: had the button seen the press, it would stay drawn pressed.
    window->modalOnPress = true;
    // Press and release are sent separately so the button's down state can be checked between
    // them.
    QTest::mousePress(window->Btn()->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(window->presses.size(), 1u);
    EXPECT_FALSE(window->Btn()->Button()->isDown());
    QTest::mouseRelease(window->Btn()->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // No Action, because the button never saw the press that this release would complete.
    EXPECT_EQ(window->actions, 0);

    // Without a dialog the button works as usual.
    window->modalOnPress = false;
    fwtest::Click(*window->Btn());
    EXPECT_EQ(window->presses.size(), 2u);
    EXPECT_EQ(window->actions, 1);
    EXPECT_FALSE(window->Btn()->Button()->isDown());
}

TEST_F(WindowTest, ExceptionInAHandlerIsShownAndTheWindowGoesOnWorking) {
    // The scripted dialogs are created before the click so that they capture the message from the
    // unhandled-exception routine.
    fwtest::ScriptedDialogs dialogs;
    window->throwOnPress = true;
    fwtest::Click(*window->Btn());
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_EQ(dialogs.LastMessage(), "Could not write the file \"results.txt\".");

    // The failed handler counts as not consuming the press. The next press
    // runs normally, and typing still works.
    EXPECT_EQ(window->actions, 1);
    fwtest::Click(*window->Btn());
    EXPECT_EQ(window->presses.size(), 2u);
    EXPECT_EQ(window->actions, 2);
    fwtest::TypeText(*window->Fld(), "5");
    EXPECT_EQ(window->Fld()->Text(), "5");
    // The second press and the typing raised no further message.
    EXPECT_EQ(dialogs.Messages().size(), 1);
}

TEST_F(WindowTest, MissingControlIsNilAndUsingItRaisesNilObjectException) {
    // ControlByName returns a raw null pointer, while Missing() wraps the same result in a Ref
    // that reports IsNil.
    EXPECT_EQ(window->ControlByName("NoSuchButton"), nullptr);
    EXPECT_TRUE(window->Missing().IsNil());
    EXPECT_THROW(window->Missing()->SetEnabled(true), fw::NilObjectException);
    // Asking for the wrong class throws rather than returning nil.
    EXPECT_THROW(window->ControlAs<fw::Label>("Btn"), fw::IllegalCastException);

    // Through an event it reaches the unhandled-exception routine.
    fwtest::ScriptedDialogs dialogs;
    window->useMissingControl = true;
    fwtest::Click(*window->Btn());
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(dialogs.LastMessage().contains("does not exist")) << fwtest::Str(dialogs.LastMessage());
    EXPECT_TRUE(dialogs.LastMessage().contains("NoSuchButton")) << fwtest::Str(dialogs.LastMessage());
}

TEST(WindowControls, RegisteringAControlTwiceOrANilControlIsRefused) {
    fw::Window w;
    w.AddControl("A", std::make_unique<fw::Label>());
    // A duplicate name is refused with RuntimeException and a null control with
    // NilObjectException. The size check shows that neither refused call added a control.
    EXPECT_THROW(w.AddControl("A", std::make_unique<fw::Label>()), fw::RuntimeException);
    EXPECT_THROW(w.AddControl("B", nullptr), fw::NilObjectException);
    EXPECT_EQ(w.Controls().size(), 1u);
}

TEST(WindowControls, BindingAHandlerToAnEventOfAnotherSignatureIsRefused) {
    struct W : fw::Window {
        void Handler(fw::PushButton&) {}
        bool Keys(fw::PushButton&, const QString&) { return false; }
    } w;
    fw::PushButton button;
    // The check happens when binding, not when the event fires. A handler without the x and y
    // parameters and the bool result does not fit MouseDown, and a key handler's shape does not
    // fit Action.
    EXPECT_THROW(fw::Bind(button, fw::Event::MouseDown, &w, &W::Handler), fw::RuntimeException);
    EXPECT_THROW(fw::Bind(button, fw::Event::Action, &w, &W::Keys), fw::RuntimeException);
}

// --- timers -----------------------------------------------------------------

TEST(TimerTest, RunModeOneFiresOnceAndTurnsItselfOff) {
    // Here the window is neither shown nor activated; the timer fires through the event loop all
    // the same.
    TestWnd w;
    w.timerMode = 1;
    w.timerPeriod = 20;
    w.Constructor();
    // QTRY spins the event loop until the count is 1, for at most 2000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(w.timerFirings, 1, 2000);
    // Waiting a further 100 ms, five periods, shows that no second firing follows.
    QTest::qWait(100);
    EXPECT_EQ(w.timerFirings, 1);
    EXPECT_EQ(w.Tmr()->RunMode(), 0);
    EXPECT_FALSE(w.Tmr()->IsRunning());
}

TEST(TimerTest, RunModeTwoRepeatsAndZeroNeverFires) {
    TestWnd repeating;
    repeating.timerMode = 2;
    repeating.timerPeriod = 10;
    repeating.Constructor();
    TestWnd off;
    off.timerMode = 0;
    off.timerPeriod = 10;
    off.Constructor();
    // The off window had the same time to fire, so its zero count means something.
    QTRY_VERIFY_WITH_TIMEOUT(repeating.timerFirings >= 3, 3000);
    EXPECT_EQ(off.timerFirings, 0);
    EXPECT_FALSE(off.Tmr()->IsRunning());
}

TEST(TimerTest, ExceptionInTheTimerGoesToTheRoutine) {
    struct W : TestWnd {
        // The handler throws on its first firing; the test then waits for the routine's message.
        void Tmr_Action(fw::Timer&) override { throw fw::NilObjectException(""); }
    } w;
    w.timerMode = 1;
    w.timerPeriod = 5;
    // The dialogs are scripted before Constructor(), which starts the timer.
    fwtest::ScriptedDialogs dialogs;
    w.Constructor();
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.Messages().size(), 1, 2000);
}

// --- window events ------------------------------------------------------------

// Records its window events; which of them it handles is chosen per test.
class EventWnd : public fw::Window {
public:
    // The names in handled_ are the window events that IsEventImplemented reports as handled.
    explicit EventWnd(QStringList handled = {}) : handled_(std::move(handled)) {}
    void Layout() override {
        fw::SetProperties(*this, WindowList(200, 150, false, 5, 2));
        // This comes after the list is applied, so the window stays hidden; the IsShown check in
        // the first WindowEvents test depends on this order.
        SetVisible(false);
    }
    void CreateControls0() override {
        AddControl("Fld", std::make_unique<fw::TextField>());
        fw::SetProperties(ControlAs<fw::TextField>("Fld"), FieldList());
    }
    // The window calls an Event_ override only when this returns true for the event's name. The
    // without window has the same overrides and records nothing.
    bool IsEventImplemented(const QString& name) const override { return handled_.contains(name); }
    void Event_Close() override { ++closes; }
    bool Event_MouseDown(std::int64_t x, std::int64_t y) override {
        downs.emplace_back(static_cast<int>(x), static_cast<int>(y));
        return false;
    }
    bool Event_KeyDown(const QString& key) override {
        keys.append(key);
        return false;
    }

    int closes = 0;
    std::vector<QPoint> downs;
    QStringList keys;

private:
    QStringList handled_;
};

TEST(WindowEvents, DeliveredOnlyWhenTheClassSaysItHandlesThem) {
    EventWnd with({"Close", "MouseDown", "KeyDown"});
    EventWnd without;
    for (EventWnd* w : {&with, &without}) {
        w->Constructor();
        EXPECT_FALSE(w->IsShown());  // stored Visible False here
        fwtest::ShowAndActivate(*w);
        // The point (5, 140) lies inside the 200 by 150 content but left of the field, which
        // starts at x 149, so the press goes to the window and not the field.
        fwtest::ClickWindow(*w, QPoint(5, 140));
        fwtest::PressKeyInWindow(*w, Qt::Key_Q);
        // Close hides the window even when no Close handler is listed, as the without window shows
        // with zero closes.
        w->Close();
        EXPECT_FALSE(w->IsShown());
    }
    ASSERT_EQ(with.downs.size(), 1u);
    EXPECT_EQ(with.downs[0], QPoint(5, 140));
    EXPECT_EQ(with.keys, QStringList{"q"});
    EXPECT_EQ(with.closes, 1);
    EXPECT_TRUE(without.downs.empty());
    EXPECT_TRUE(without.keys.empty());
    EXPECT_EQ(without.closes, 0);
}

// A window's MouseDown comes from any button; its KeyDown from every key but a
// modifier or lock key alone, chords and keys that type nothing included.
TEST(WindowEvents, EveryButtonAndEveryKeyButALoneModifierReachTheWindow) {
    EventWnd w({"MouseDown", "KeyDown"});
    w.Constructor();
    fwtest::ShowAndActivate(w);
    const struct {
        Qt::MouseButton button;
        QPoint pos;
    } clicks[] = {{Qt::LeftButton, {5, 140}}, {Qt::RightButton, {50, 20}}, {Qt::MiddleButton, {199, 0}}};
    for (const auto& c : clicks) fwtest::ClickWindow(w, c.pos, c.button);
    ASSERT_EQ(w.downs.size(), std::size(clicks));
    for (std::size_t i = 0; i < std::size(clicks); ++i) EXPECT_EQ(w.downs[i], clicks[i].pos) << i;

    // The delivered text follows these rules: a printable key gives its text, Escape and Left give
    // the codes 27 and 28, function and navigation keys give their names, and a chord gives its
    // modifiers joined with "+" to the key. A lone modifier or Caps Lock gives nothing.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString delivered;  // empty: not delivered
    } keys[] = {
        {Qt::Key_Q, Qt::NoModifier, "q"},
        {Qt::Key_Space, Qt::NoModifier, " "},
        {Qt::Key_Escape, Qt::NoModifier, QString(QChar(27))},
        {Qt::Key_Left, Qt::NoModifier, QString(QChar(28))},
        {Qt::Key_F1, Qt::NoModifier, "F1"},
        {Qt::Key_F5, Qt::NoModifier, "F5"},
        {Qt::Key_F12, Qt::NoModifier, "F12"},
        {Qt::Key_Home, Qt::NoModifier, "Home"},
        {Qt::Key_PageUp, Qt::NoModifier, "PgUp"},
        {Qt::Key_PageDown, Qt::NoModifier, "PgDown"},
        {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
        {Qt::Key_X, Qt::AltModifier, "Alt+X"},
        {Qt::Key_F5, Qt::ShiftModifier, "Shift+F5"},
        {Qt::Key_Shift, Qt::ShiftModifier, ""},
        {Qt::Key_Control, Qt::ControlModifier, ""},
        {Qt::Key_Alt, Qt::AltModifier, ""},
        {Qt::Key_Meta, Qt::MetaModifier, ""},
        {Qt::Key_CapsLock, Qt::NoModifier, ""},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(fwtest::Str(QKeySequence(k.key | k.modifiers).toString()));
        w.keys.clear();
        fwtest::PressKeyInWindow(w, k.key, k.modifiers);
        // An empty expectation means the handler must not have run at all, not that it got empty
        // text.
        EXPECT_EQ(w.keys, k.delivered.isEmpty() ? QStringList() : QStringList{k.delivered});
    }
}

// The text for keys QTest cannot press as a real keyboard would: typed text
// of a chord, and keys without a name.
TEST(WindowEvents, KeyTextOfAChordNamesTheChordWhateverItTypes) {
    // The typed text of Ctrl+C is code 3, yet the result still names the chord.
    EXPECT_EQ(fw::WindowKeyText(Qt::Key_C, Qt::ControlModifier, QString(QChar(3))), "Ctrl+C");
    EXPECT_EQ(fw::WindowKeyText(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "A"), "Ctrl+Shift+A");
    // The keypad modifier is left out of the name, so keypad 5 gives just "5".
    EXPECT_EQ(fw::WindowKeyText(Qt::Key_5, Qt::KeypadModifier, "5"), "5");
    // AltGr alone counts as a modifier and gives empty text.
    EXPECT_EQ(fw::WindowKeyText(Qt::Key_AltGr, Qt::GroupSwitchModifier, ""), "");
    const QString unknown = fw::WindowKeyText(Qt::Key_unknown, Qt::NoModifier, "");
    // A key without a name still gets text longer than one character.
    EXPECT_GT(unknown.size(), 1) << fwtest::Str(unknown);
}

TEST(WindowEvents, FramelessBoxCentredOnTheScreen) {
    EventWnd w;
    w.Constructor();
    EXPECT_TRUE(w.Widget()->windowFlags() & Qt::FramelessWindowHint);
    // Show() is enough here, since the test checks only placement.
    w.Show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint centre = w.Widget()->geometry().center();
    // A tolerance of 2 pixels absorbs the rounding that odd sizes cause when centring.
    EXPECT_LE(std::abs(centre.x() - screen.center().x()), 2);
    EXPECT_LE(std::abs(centre.y() - screen.center().y()), 2);
}

TEST(WindowEvents, LocationThreeCentresOnTheFrontWindow) {
    EventWnd front;
    front.Constructor();
    fwtest::ShowAndActivate(front);
    front.Widget()->move(40, 60);
    // Location 3 centres on whatever FrontWindow returns, so the test first makes sure that is
    // front.
    ASSERT_EQ(fw::FrontWindow(), &front);

    struct ChildWnd : fw::Window {
        void Layout() override { fw::SetProperties(*this, WindowList(100, 80, false, 0, 3)); }
    } child;
    child.Constructor();
    // The child's centre is compared with the centre of the front window's frame geometry, which
    // includes its frame.
    const QPoint offset = child.Widget()->geometry().center() - front.Widget()->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2);
}

// --- sizes and locks --------------------------------------------------------

class ResizableWnd : public fw::Window {
public:
    void Layout() override { fw::SetProperties(*this, WindowList(600, 800, true)); }
    void CreateControls0() override {
        AddControl("Area", std::make_unique<fw::TextArea>());
        // The area is given the same 600 by 800 as the content and all four flags of its head set
        // true; the test expects it to follow every resize of the window.
        fw::SetProperties(ControlAs<fw::TextArea>("Area"),
                          PropertyListBuilder()
                              .ControlHead("Area", -1, -1, 600, 800, true, true, true, true, 0, true)
                              .Boolean("HasHorizontalScrollbar", false)
                              .Build());
    }
};

TEST(WindowSizes, ContentHasTheStoredSizeAndLockedControlsFollowTheWindow) {
    ResizableWnd w;
    // The menu bar is attached and filled before Constructor() builds the window.
    w.SetMenuBar(std::make_shared<fw::MenuBar>());
    w.GetMenuBar()->AddMenu(std::make_unique<fw::MenuItem>());
    w.GetMenuBar()->Item(0).SetText("&File");
    w.Constructor();
    fwtest::ShowAndActivate(w);
    EXPECT_EQ(w.ContentWidget()->size(), QSize(600, 800));
    fw::TextArea& area = *w.ControlAs<fw::TextArea>("Area");
    EXPECT_EQ(area.Widget()->geometry(), QRect(-1, -1, 600, 800));
    EXPECT_EQ(area.Editor()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // The menu bar sits above the content.
    ASSERT_NE(w.QtMenuBar(), nullptr);
    EXPECT_GE(w.ContentWidget()->y(), w.QtMenuBar()->height());

    // Here bar is the height that the top-level widget adds above the content. Adding it to the
    // target height makes the content 500 by 400; with a bar of 24, for example, the widget
    // becomes 500 by 424.
    const int bar = w.Widget()->height() - w.ContentWidget()->height();
    w.Widget()->resize(500, 400 + bar);
    // QTRY is used because the content may take the new size only after events have been
    // processed.
    QTRY_COMPARE(w.ContentWidget()->size(), QSize(500, 400));
    // The area keeps its offset of -1 and takes the new size, from 600 by 800 down to 500 by 400.
    EXPECT_EQ(area.Widget()->geometry(), QRect(-1, -1, 500, 400));
    // The stored maximum holds.
    w.Widget()->resize(2000, 2000);
    // The stored maximum of 800 by 900 caps the content.
    QTRY_COMPARE(w.ContentWidget()->size(), QSize(800, 900));
}

// --- stored lists applied to the wrong object --------------------------------

TEST(SetProperties, NameTheClassLacksIsAClearError) {
    fw::Label label;
    try {
        // A Label has no Caption, so the message must name both the class and the property.
        fw::SetProperties(label, PropertyListBuilder().Text("Caption", "x").Build());
        FAIL() << "no exception";
    } catch (const fw::PropertyListException& e) {
        EXPECT_TRUE(e.Message().contains("Label")) << fwtest::Str(e.Message());
        EXPECT_TRUE(e.Message().contains("Caption")) << fwtest::Str(e.Message());
    }
    fw::Timer timer;
    // A Timer has no Left, and a Window has no Caption.
    EXPECT_THROW(fw::SetProperties(timer, PropertyListBuilder().Integer("Left", 3).Build()), fw::PropertyListException);
    fw::Window window;
    EXPECT_THROW(fw::SetProperties(window, PropertyListBuilder().Text("Caption", "x").Build()),
                 fw::PropertyListException);
    // A null target is rejected with NilObjectException rather than PropertyListException.
    EXPECT_THROW(fw::SetProperties(static_cast<fw::PropertyTarget*>(nullptr), PropertyListBuilder().Build()),
                 fw::NilObjectException);
}

TEST(SetProperties, MalformedListChangesNothing) {
    fw::PushButton button;
    button.SetCaption("Before");
    // Caption comes first in the list, so if entries were applied as they were read, the caption
    // would change before the cut-short Left failed. The unchanged caption shows the whole list is
    // checked before anything is applied.
    QByteArray bytes = PropertyListBuilder().Text("Caption", "After").Integer("Left", 5).Build().Bytes();
    bytes.chop(3);  // the last value cut short
    EXPECT_THROW(fw::SetProperties(button, fw::PropertyList(bytes)), fw::PropertyListException);
    EXPECT_EQ(button.Caption(), "Before");
}

TEST(SetProperties, StoredSpellingsAndRepeatedNamesResolve) {
    fw::Window window;
    // The stored spelling "MacProcID" sets the property read back as MacProcId, and "Multiline"
    // sets MultiLine on both the text area and the label.
    fw::SetProperties(window, PropertyListBuilder().Integer("MacProcID", 7).Build());
    EXPECT_EQ(window.MacProcId(), 7);
    fw::TextArea area;
    fw::SetProperties(area, PropertyListBuilder().Boolean("Multiline", false).Build());
    EXPECT_FALSE(area.MultiLine());
    fw::Label label;
    fw::SetProperties(label, PropertyListBuilder().Boolean("Multiline", true).Build());
    EXPECT_TRUE(label.MultiLine());
    fw::Canvas canvas;
    // With a repeated name, the later entry wins.
    fw::SetProperties(canvas, PropertyListBuilder().Boolean("Transparent", false).Boolean("Transparent", true).Build());
    EXPECT_TRUE(canvas.Transparent());
    fw::Timer timer;
    fw::SetProperties(timer, TimerList(1, 4000));
    EXPECT_EQ(timer.RunMode(), 1);
    EXPECT_EQ(timer.Period(), 4000);
    EXPECT_TRUE(timer.IsRunning());
}

// --- implicit windows ---------------------------------------------------------

int g_built = 0;
// These are shared across the tests. g_built counts the Layout runs that succeed, and
// g_failNextBuild makes only the next Layout throw.
bool g_failNextBuild = false;

class CountedWnd : public fw::Window {
public:
    void Layout() override {
        if (g_failNextBuild) {
            // The flag is cleared before the throw, so a retry builds normally.
            g_failNextBuild = false;
            throw fw::IOException("Could not read \"settings\".");
        }
        ++g_built;
        // Only the counter changes when the build succeeds.
        SetVisible(false);
    }
};

TEST(ImplicitWindows, OneInstancePerClassNameCreatedOnFirstReference) {
    // Any implicit windows left by earlier tests are destroyed, so this test starts from none.
    fw::DestroyImplicitWindows();
    g_built = 0;
    // CurrentImplicitWindow only looks up the name; it does not create a window.
    EXPECT_EQ(fw::CurrentImplicitWindow("CountedWnd.CountedWnd"), nullptr);
    CountedWnd& a = fw::GetImplicitWindow<CountedWnd>("CountedWnd.CountedWnd");
    CountedWnd& b = fw::GetImplicitWindow<CountedWnd>("CountedWnd.CountedWnd");
    EXPECT_EQ(&a, &b);
    // The second call reused the first instance, so Layout ran once.
    EXPECT_EQ(g_built, 1);
    // Closed (no Close handler): hidden, and found again.
    a.Show();
    a.Close();
    EXPECT_FALSE(a.IsShown());
    EXPECT_EQ(&fw::GetImplicitWindow<CountedWnd>("CountedWnd.CountedWnd"), &a);
    EXPECT_EQ(g_built, 1);
    // The same name requested as another class throws instead of creating a second window.
    EXPECT_THROW(fw::GetImplicitWindow<TestWnd>("CountedWnd.CountedWnd"), fw::IllegalCastException);
    fw::DestroyImplicitWindows();
    EXPECT_EQ(fw::testseam::ImplicitWindowCount(), 0u);
}

TEST(ImplicitWindows, AWindowWhoseBuildingFailsIsNotKept) {
    fw::DestroyImplicitWindows();
    g_failNextBuild = true;
    // The exception from Layout passes straight out of GetImplicitWindow.
    EXPECT_THROW(fw::GetImplicitWindow<CountedWnd>("CountedWnd.CountedWnd"), fw::IOException);
    EXPECT_EQ(fw::CurrentImplicitWindow("CountedWnd.CountedWnd"), nullptr);
    // The flag was cleared, so this second attempt builds and registers the window.
    EXPECT_NO_THROW(fw::GetImplicitWindow<CountedWnd>("CountedWnd.CountedWnd"));
    fw::DestroyImplicitWindows();
}

// --- event tables and control descriptions -------------------------------------

// Handles its window events through an event table that leaves out
// AddMenuHandlers and KeyDown, though the class has methods for both. Its two
// controls are described once each.
class TableWnd : public fw::Window {
public:
    // These typed names let Describe create a control of the right class and let ControlAs return
    // it without a template argument.
    static constexpr fw::ControlName<fw::TextField> kFld{"Fld"};
    static constexpr fw::ControlName<fw::PushButton> kBtn{"Btn"};

    // The function-local static builds the list once, so FindDescription searches the same list
    // that CreateControls0 used. On binds Btn_MouseDown to the button's MouseDown.
    static const std::vector<fw::ControlDescription>& Descriptions() {
        static const std::vector<fw::ControlDescription> controls = {
            fw::Describe(kFld, FieldList()),
            fw::Describe(kBtn, ButtonList("Btn", 20, "Go", true)).On(fw::Event::MouseDown, &TableWnd::Btn_MouseDown),
        };
        return controls;
    }

    TableWnd() {
        // Only the events in this table are handled and reported. AddMenuHandlers and KeyDown are
        // left out, so their overrides below never run.
        HandleEvents(this, {.layout = &TableWnd::Layout,
                            .createControls = &TableWnd::CreateControls0,
                            .close = &TableWnd::Event_Close,
                            .mouseDown = &TableWnd::Event_MouseDown});
    }
    void Layout() override {
        raised.append("Layout");
        fw::SetProperties(*this, WindowList(400, 300, false));
        SetVisible(false);
    }
    void CreateControls0() override {
        raised.append("CreateControls");
        // The controls are created in the order of the list: Fld first, then Btn.
        AddControls(Descriptions());
    }
    void AddMenuHandlers() override { raised.append("AddMenuHandlers"); }
    void Event_Close() override { raised.append("Close"); }
    bool Event_MouseDown(std::int64_t, std::int64_t) override {
        raised.append("MouseDown");
        return false;
    }
    bool Event_KeyDown(const QString&) override {
        raised.append("KeyDown");
        return false;
    }
    virtual bool Btn_MouseDown(fw::PushButton&, std::int64_t, std::int64_t) {
        ++buttonPresses;
        return false;
    }

    QStringList raised;
    int buttonPresses = 0;
};

// Binds a label's handler to the text field.
class WrongHandlerWnd : public fw::Window {
public:
    WrongHandlerWnd() { HandleEvents(this, {.createControls = &WrongHandlerWnd::CreateControls0}); }
    void CreateControls0() override {
        // Lbl_Open takes a Label, but kFld describes a TextField; the test expects Constructor()
        // to throw IllegalCastException.
        AddControls({fw::Describe(TableWnd::kFld, FieldList()).On(fw::Event::Open, &WrongHandlerWnd::Lbl_Open)});
    }
    virtual void Lbl_Open(fw::Label&) {}
};

TEST(EventTables, AWindowHandlesAndNamesExactlyTheEventsOfItsTable) {
    TableWnd w;
    w.Constructor();
    // AddMenuHandlers is absent from the table, so Constructor() never raised it.
    EXPECT_EQ(w.raised, (QStringList{"Layout", "CreateControls"}));
    fwtest::ShowAndActivate(w);
    fwtest::ClickWindow(w, QPoint(5, 140));
    // KeyDown is absent from the table, so this key press is not recorded.
    fwtest::PressKeyInWindow(w, Qt::Key_Q);
    w.Close();
    EXPECT_EQ(w.raised, (QStringList{"Layout", "CreateControls", "MouseDown", "Close"}));

    const struct {
        const char* event;
        bool handled;
    } answers[] = {
        {"Layout", true},   {"CreateControls", true}, {"AddMenuHandlers", false}, {"Close", true}, {"MouseDown", true},
        {"KeyDown", false}, {"Open", false},          {"close", false},
    };
    for (const auto& a : answers) EXPECT_EQ(w.IsEventImplemented(a.event), a.handled) << a.event;
}

TEST(ControlDescriptions, ControlsAreCreatedInOrderAsTheirClassesFromTheirLists) {
    TableWnd w;
    w.Constructor();
    ASSERT_EQ(w.Controls().size(), 2u);
    EXPECT_EQ(w.Controls()[0]->Name(), "Fld");
    EXPECT_EQ(w.Controls()[1]->Name(), "Btn");
    EXPECT_EQ(w.ControlAs(TableWnd::kFld)->LineEdit()->maxLength(), 4);
    EXPECT_EQ(w.ControlAs(TableWnd::kBtn)->Caption(), "Go");
    EXPECT_EQ(w.ControlAs(TableWnd::kBtn)->Widget()->geometry(), QRect(20, 170, 100, 40));
    fwtest::ShowAndActivate(w);
    fwtest::Click(*w.ControlAs(TableWnd::kBtn));
    EXPECT_EQ(w.buttonPresses, 1) << "bound to its handler";

    const fw::ControlDescription* button = fw::FindDescription(TableWnd::Descriptions(), "Btn");
    ASSERT_NE(button, nullptr);
    // The stored list is compared byte for byte with a freshly built one.
    EXPECT_EQ(button->list.Bytes(), ButtonList("Btn", 20, "Go", true).Bytes());
    // The lookup is case-sensitive, so "btn" finds nothing.
    EXPECT_EQ(fw::FindDescription(TableWnd::Descriptions(), "btn"), nullptr);

    WrongHandlerWnd wrong;
    EXPECT_THROW(wrong.Constructor(), fw::IllegalCastException);
}

}  // namespace
