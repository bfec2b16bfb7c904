// Menus: the shared bar shown by each window, routing by the front window's
// handlers with the item classes' actions as fallback, the Edit items.

#include "framework.h"
#include "scripteddialogs.h"
#include "testseam.h"
#include "ui.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>

namespace {

// Fills in one item of the tree and hands it back, so each AddMenu call builds and names its item
// in one expression. A null key leaves the command key unset, as for the "-" separators. A pointer
// to the empty string sets an empty key, which the Qt action shows as no shortcut.
std::unique_ptr<fw::MenuItem> Item(std::unique_ptr<fw::MenuItem> item, const QString& name, const QString& text,
                                   const QString* key) {
    item->SetName(name);
    item->SetAutoEnable(true);
    item->SetText(text);
    item->SetVisible(true);
    if (key != nullptr) item->SetCommandKey(*key);
    return item;
}

// Builds the bar that both windows share: three menus (File, Edit, Window), with eight Edit
// entries counting the two separators. FileQuit and AboutItem use the quit and preferences item
// classes, whose class actions the routing tests check; all other items are plain.
std::shared_ptr<fw::MenuBar> BuildBar() {
    const QString none;
    const QString undo = "Ctrl+Z", cut = "Ctrl+X", copy = "Ctrl+C", paste = "Ctrl+V", all = "Ctrl+A";
    auto bar = std::make_shared<fw::MenuBar>();
    bar->AddMenu(Item(std::make_unique<fw::MenuItem>(), "FileMenu", "&File", &none));
    bar->Child("FileMenu")->AddMenu(Item(std::make_unique<fw::QuitMenuItem>(), "FileQuit", "E&xit", &none));
    bar->Child("FileMenu")->AddMenu(Item(std::make_unique<fw::PrefsMenuItem>(), "AboutItem", "About", &none));
    bar->AddMenu(Item(std::make_unique<fw::MenuItem>(), "EditMenu", "&Edit", &none));
    fw::MenuItem& edit = *bar->Child("EditMenu");
    edit.AddMenu(Item(std::make_unique<fw::MenuItem>(), "EditUndo", "&Undo", &undo));
    edit.AddMenu(Item(std::make_unique<fw::MenuItem>(), "UntitledMenu1", "-", nullptr));
    edit.AddMenu(Item(std::make_unique<fw::MenuItem>(), "EditCut", "Cu&t", &cut));
    edit.AddMenu(Item(std::make_unique<fw::MenuItem>(), "EditCopy", "&Copy", &copy));
    edit.AddMenu(Item(std::make_unique<fw::MenuItem>(), "EditPaste", "&Paste", &paste));
    edit.AddMenu(Item(std::make_unique<fw::MenuItem>(), "EditClear", "&Delete", &none));
    edit.AddMenu(Item(std::make_unique<fw::MenuItem>(), "UntitledMenu0", "-", nullptr));
    edit.AddMenu(Item(std::make_unique<fw::MenuItem>(), "EditSelectAll", "Select &All", &all));
    bar->AddMenu(Item(std::make_unique<fw::MenuItem>(), "InfoMenu", "Window", &none));
    bar->Child("InfoMenu")->AddMenu(Item(std::make_unique<fw::MenuItem>(), "ControlItem", "Control", &none));
    bar->Child("InfoMenu")->AddMenu(Item(std::make_unique<fw::MenuItem>(), "InfoItem", "Info", &none));
    return bar;
}

// A window with a text field and handlers for some items.
class MenuWnd : public fw::Window {
public:
    // With handles false, the window registers no menu handlers, so every choice goes to the
    // item's class action.
    MenuWnd(std::shared_ptr<fw::MenuBar> bar, bool handles) : bar_(std::move(bar)), handles_(handles) {}
    void Layout() override {
        SetMenuBar(bar_);
        SetWidth(300);
        SetHeight(200);
        SetResizeable(false);
    }
    void CreateControls0() override {
        AddControl("Fld", std::make_unique<fw::TextField>());
        Fld()->SetLeft(10);
        Fld()->SetTop(10);
        Fld()->SetWidth(200);
        Fld()->SetHeight(22);
    }
    void AddMenuHandlers() override {
        if (!handles_) return;
        AddMenuHandler("FileQuit", this, &MenuWnd::FileQuit_Action);
        AddMenuHandler("InfoItem", this, &MenuWnd::InfoItem_Action);
        AddMenuHandler("ControlItem", this, &MenuWnd::ControlItem_Action);
    }
    fw::Ref<fw::TextField> Fld() const { return ControlAs<fw::TextField>("Fld"); }

    // Returning true tells the routing that the choice is handled, so the quit item's own action
    // does not run.
    bool FileQuit_Action() {
        ++quitRuns;
        return true;
    }
    bool InfoItem_Action() {
        ++infoRuns;
        return false;  // not handled: the item's class action follows
    }
    // Throws so the tests can check that an exception from a handler is reported as a message and
    // does not escape ChooseMenuItem.
    bool ControlItem_Action() { throw fw::OutOfBoundsException("Row 12 is outside the table."); }

    int quitRuns = 0;
    int infoRuns = 0;

private:
    std::shared_ptr<fw::MenuBar> bar_;
    bool handles_;
};

class MenuTest : public ::testing::Test {
protected:
    // The quit request is global, so clearing it before and after each test keeps one test's quit
    // from showing in the next. Both windows get the same bar, one with handlers and one without.
    void SetUp() override {
        fw::testseam::ResetQuitRequest();
        bar = BuildBar();
        handling = std::make_unique<MenuWnd>(bar, true);
        handling->Constructor();
        plain = std::make_unique<MenuWnd>(bar, false);
        plain->Constructor();
    }
    void TearDown() override { fw::testseam::ResetQuitRequest(); }

    std::shared_ptr<fw::MenuBar> bar;
    std::unique_ptr<MenuWnd> handling, plain;
};

TEST_F(MenuTest, TreeLookupsFindItemsByName) {
    // Count covers direct children only, so the bar has 3. Lookup searches the whole tree, which
    // is why EditCopy is found there but not by Child.
    EXPECT_EQ(bar->Count(), 3u);
    EXPECT_EQ(bar->Child("EditMenu")->Count(), 8u);
    EXPECT_TRUE(bar->Child("EditCopy").IsNil());  // not a direct child of the bar
    EXPECT_EQ(bar->Lookup("EditCopy")->Text(), "&Copy");
    EXPECT_EQ(bar->Lookup("FileQuit")->ClassName(), "QuitMenuItem");
    EXPECT_TRUE(bar->Lookup("Nothing").IsNil());
    // Child on a missing name gives a nil reference, and AddMenu through it throws
    // NilObjectException. Item(3) is one past the three menus at indices 0 to 2.
    EXPECT_THROW(bar->Child("NoMenu")->AddMenu(std::make_unique<fw::MenuItem>()), fw::NilObjectException);
    EXPECT_THROW(bar->Item(3), fw::OutOfBoundsException);
}

TEST_F(MenuTest, EachWindowShowsItsOwnBarBuiltFromTheSharedOne) {
    ASSERT_NE(handling->QtMenuBar(), nullptr);
    ASSERT_NE(plain->QtMenuBar(), nullptr);
    // Each window gets its own QMenuBar, while GetMenuBar returns the one shared fw::MenuBar.
    EXPECT_NE(handling->QtMenuBar(), plain->QtMenuBar());
    EXPECT_EQ(handling->GetMenuBar(), plain->GetMenuBar());
    for (MenuWnd* w : {handling.get(), plain.get()}) {
        const auto menus = w->QtMenuBar()->actions();
        ASSERT_EQ(menus.size(), 3);
        EXPECT_EQ(menus[0]->text(), "&File");
        EXPECT_EQ(menus[2]->text(), "Window");
        EXPECT_EQ(w->MenuAction("EditUndo")->shortcut(), QKeySequence("Ctrl+Z"));
        EXPECT_EQ(w->MenuAction("EditSelectAll")->shortcut(), QKeySequence("Ctrl+A"));
        EXPECT_TRUE(w->MenuAction("EditClear")->shortcut().isEmpty());
        EXPECT_TRUE(w->MenuAction("UntitledMenu0")->isSeparator());
        EXPECT_EQ(w->MenuAction("FileQuit")->text(), "E&xit");
    }
}

TEST_F(MenuTest, FrontWindowHandlerRunsAndTrueMeansHandled) {
    fwtest::ChooseMenuItem(*handling, "FileQuit");
    EXPECT_EQ(handling->quitRuns, 1);
    EXPECT_FALSE(fw::testseam::QuitRequested());  // handled: no class action
}

TEST_F(MenuTest, WithoutAHandlerTheItemClassActionApplies) {
    fwtest::ChooseMenuItem(*plain, "AboutItem");  // preferences item: nothing
    EXPECT_FALSE(fw::testseam::QuitRequested());
    fwtest::ChooseMenuItem(*plain, "InfoItem");  // plain item: nothing
    EXPECT_FALSE(fw::testseam::QuitRequested());
    fwtest::ChooseMenuItem(*plain, "FileQuit");  // quit item: quits with 0
    EXPECT_TRUE(fw::testseam::QuitRequested());
    EXPECT_EQ(fw::testseam::QuitExitCode(), 0);
    EXPECT_EQ(handling->quitRuns, 0);  // the other window's handler is not asked
}

TEST_F(MenuTest, HandlerReturningFalseFallsBackToTheClassAction) {
    // The handler runs once and returns false; the plain item's class action that follows does
    // nothing, so no quit is requested.
    fwtest::ChooseMenuItem(*handling, "InfoItem");
    EXPECT_EQ(handling->infoRuns, 1);
    EXPECT_FALSE(fw::testseam::QuitRequested());
}

TEST_F(MenuTest, ExceptionInAMenuHandlerReachesTheRoutine) {
    fwtest::ScriptedDialogs dialogs;
    fwtest::ChooseMenuItem(*handling, "ControlItem");
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(dialogs.LastMessage().contains("Row 12 is outside the table.")) << fwtest::Str(dialogs.LastMessage());
    // A name found in no menu throws NilObjectException to the caller and is not shown as a
    // message.
    EXPECT_THROW(fwtest::ChooseMenuItem(*handling, "NoSuchItem"), fw::NilObjectException);
}

// Traces the Edit items on one field. Select All selects "hello", Clear deletes it leaving "", and
// Undo restores "hello". Cut then empties the field and puts "hello" on the clipboard, and two
// pastes give "hellohello".
TEST_F(MenuTest, EditItemsActOnTheFocusedTextControl) {
    // The window is shown and activated and the field focused first, since the Edit items act on
    // the focused text control.
    fwtest::ShowAndActivate(*plain);
    fw::TextField& field = *plain->Fld();
    field.SetFocus();
    ASSERT_TRUE(field.HasFocus());
    fwtest::TypeText(field, "hello");
    fwtest::ChooseMenuItem(*plain, "EditSelectAll");
    EXPECT_EQ(field.LineEdit()->selectedText(), "hello");
    fwtest::ChooseMenuItem(*plain, "EditCopy");
    fwtest::ChooseMenuItem(*plain, "EditClear");
    EXPECT_EQ(field.Text(), "");
    fwtest::ChooseMenuItem(*plain, "EditUndo");
    EXPECT_EQ(field.Text(), "hello");
    fwtest::ChooseMenuItem(*plain, "EditSelectAll");
    fwtest::ChooseMenuItem(*plain, "EditCut");
    EXPECT_EQ(field.Text(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello");
    fwtest::ChooseMenuItem(*plain, "EditPaste");
    fwtest::ChooseMenuItem(*plain, "EditPaste");
    EXPECT_EQ(field.Text(), "hellohello");
}

TEST_F(MenuTest, ShortcutOfTheFrontWindowChoosesTheItem) {
    // The key is set on the shared bar after both windows were built, so pressing it also shows
    // that a later change reaches a window's actions.
    bar->Lookup("InfoItem")->SetCommandKey("Ctrl+I");
    fwtest::ShowAndActivate(*handling);
    handling->Fld()->SetFocus();
    fwtest::PressKey(*handling->Fld(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(handling->infoRuns, 1);
    EXPECT_EQ(handling->Fld()->Text(), "");  // a command, not a typed key
}

TEST_F(MenuTest, ChangesToTheSharedBarReachEveryWindow) {
    // One SetText on the shared item updates the action in each window's own QMenuBar.
    bar->Lookup("InfoItem")->SetText("Help");
    EXPECT_EQ(handling->MenuAction("InfoItem")->text(), "Help");
    EXPECT_EQ(plain->MenuAction("InfoItem")->text(), "Help");
}

}  // namespace
