// The shared menu bar: its tree, who holds it, and what each item does with
// the main window or the help window in front.

#include "shelltest.h"

#include "menubar1.h"

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>

#include <vector>

using namespace shelltest;

namespace {

// One row per menu or entry. A null `menu` starts a new top-level menu, and each later row names
// that menu as its parent.
struct ItemRow {
    const char* menu;  // nullptr for the menus themselves
    const char* name;
    const char* className;
    const char* text;
    const char* commandKey;
};

// The bar, menu by menu, each menu followed by its entries in order.
const std::vector<ItemRow>& Tree() {
    // A function-local static, so every call returns the same vector. The last-entry check
    // compares row addresses with &Tree().back() and depends on this.
    static const std::vector<ItemRow> rows = {
        {nullptr, "FileMenu", "MenuItem", "&File", ""},
        {"FileMenu", "FileQuit", "QuitMenuItem", "E&xit", ""},
        {"FileMenu", "AboutItem", "PrefsMenuItem", "About Bifactor Lumivar", ""},
        {nullptr, "EditMenu", "MenuItem", "&Edit", ""},
        {"EditMenu", "EditUndo", "MenuItem", "&Undo", "Ctrl+Z"},
        {"EditMenu", "UntitledMenu1", "MenuItem", "-", ""},
        {"EditMenu", "EditCut", "MenuItem", "Cu&t", "Ctrl+X"},
        {"EditMenu", "EditCopy", "MenuItem", "&Copy", "Ctrl+C"},
        {"EditMenu", "EditPaste", "MenuItem", "&Paste", "Ctrl+V"},
        {"EditMenu", "EditClear", "MenuItem", "&Delete", ""},
        {"EditMenu", "UntitledMenu0", "MenuItem", "-", ""},
        {"EditMenu", "EditSelectAll", "MenuItem", "Select &All", "Ctrl+A"},
        {nullptr, "InfoMenu", "MenuItem", "Window", ""},
        {"InfoMenu", "ControlItem", "MenuItem", "Control", ""},
        {"InfoMenu", "InfoItem", "MenuItem", "Info", ""},
    };
    return rows;
}

}  // namespace

TEST(MenuBar1Test, TreeHoldsTheThreeMenusAndTheirItemsInOrder) {
    std::shared_ptr<MenuBar1> bar = MenuBar1::Instance();
    std::vector<const fw::MenuItem*> expectedParents;
    // menuIndex walks the bar's menus; entryIndex restarts at 0 for each menu.
    std::size_t menuIndex = 0, entryIndex = 0;
    const fw::MenuItem* menu = nullptr;
    for (const ItemRow& row : Tree()) {
        SCOPED_TRACE(row.name);
        const fw::MenuItem* item = nullptr;
        if (row.menu == nullptr) {
            ASSERT_LT(menuIndex, bar->Count());
            // Keeps the current menu so that the entry rows after it are looked up in it.
            menu = &bar->Item(menuIndex++);
            item = menu;
            entryIndex = 0;
            EXPECT_EQ(item->Parent(), bar.get());
        } else {
            // An entry row that appeared before any menu row would stop the test here.
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->Name(), QString::fromLatin1(row.menu));
            ASSERT_LT(entryIndex, menu->Count());
            item = &menu->Item(entryIndex++);
            // No entry has items of its own; the tree has only two levels.
            EXPECT_EQ(item->Count(), 0u);
        }
        EXPECT_EQ(item->Name(), QString::fromLatin1(row.name));
        EXPECT_EQ(item->ClassName(), QString::fromLatin1(row.className));
        EXPECT_EQ(item->Text(), QString::fromUtf8(row.text));
        EXPECT_EQ(item->CommandKey(), QString::fromLatin1(row.commandKey));
        // Exactly the items whose text is "-" count as separators.
        EXPECT_EQ(item->IsSeparator(), QByteArray(row.text) == "-");
        EXPECT_TRUE(item->AutoEnable());
        EXPECT_TRUE(item->Visible());
        EXPECT_TRUE(item->Enabled());
        if (row.menu == nullptr) continue;
        // The last entry of each menu closes it.
        const bool lastOfMenu = &row == &Tree().back() || (&row + 1)->menu == nullptr;
        if (lastOfMenu) {
            EXPECT_EQ(entryIndex, menu->Count());
        }
    }
    // The bar must have no menus beyond the three in the table.
    EXPECT_EQ(menuIndex, bar->Count());
}

TEST(MenuBar1Test, OneSharedBarForApplicationMainAndHelpWindows) {
    // Instance() returns the same shared object each time. Calling it again must not append the
    // menus a second time.
    EXPECT_EQ(MenuBar1::Instance(), MenuBar1::Instance());
    const std::size_t menus = MenuBar1::Instance()->Count();
    (void)MenuBar1::Instance();
    EXPECT_EQ(MenuBar1::Instance()->Count(), menus) << "menus built more than once";
}

class MenuRoutingTest : public ShellTest {};

TEST_F(MenuRoutingTest, WindowsHoldTheSharedBarAndShowItInTheirMenuBars) {
    ControlWnd& main = StartToMainWindow();
    fwtest::Click(*main.Info());
    helpWnd& help = *Existing<helpWnd>();
    AboutWnd& about = *Existing<AboutWnd>();

    fw::MenuBar* shared = MenuBar1::Instance().get();
    // The application, the main window and the help window hold the one shared bar; the about
    // window has none.
    EXPECT_EQ(fw::App()->GetMenuBar(), shared);
    EXPECT_EQ(main.GetMenuBar(), shared);
    EXPECT_EQ(help.GetMenuBar(), shared);
    EXPECT_EQ(about.GetMenuBar(), nullptr);

    for (fw::Window* w : {static_cast<fw::Window*>(&main), static_cast<fw::Window*>(&help)}) {
        SCOPED_TRACE(fwtest::Str(w->ClassName()));
        QMenuBar* qtBar = w->QtMenuBar();
        ASSERT_NE(qtBar, nullptr);
        QStringList titles;
        for (QAction* a : qtBar->actions()) titles << a->text();
        // Titles keep the '&' mnemonic markers as they are stored in the tree.
        EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "Window"}));
        ASSERT_NE(w->MenuAction(QStringLiteral("EditSelectAll")), nullptr);
        EXPECT_EQ(w->MenuAction(QStringLiteral("EditSelectAll"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
        // EditClear has no command key, so its action's shortcut is empty.
        EXPECT_EQ(w->MenuAction(QStringLiteral("EditClear"))->shortcut(), QKeySequence());
    }
}

TEST_F(MenuRoutingTest, HelpWindowItemAccessorsFindTheBarsItems) {
    StartToMainWindow();
    helpWnd& help = helpWnd::Instance();
    using Accessor = fw::MenuItem* (*)(const helpWnd&);
    struct Row {
        const char* name;
        Accessor get;
    };
    // Each accessor must return the very object the shared bar finds under that name, not a copy.
    const Row rows[] = {
        {"InfoMenu", [](const helpWnd& w) -> fw::MenuItem* { return w.InfoMenu().get(); }},
        {"InfoItem", [](const helpWnd& w) -> fw::MenuItem* { return w.InfoItem().get(); }},
        {"ControlItem", [](const helpWnd& w) -> fw::MenuItem* { return w.ControlItem().get(); }},
        {"EditMenu", [](const helpWnd& w) -> fw::MenuItem* { return w.EditMenu().get(); }},
        {"EditSelectAll", [](const helpWnd& w) -> fw::MenuItem* { return w.EditSelectAll().get(); }},
        {"UntitledMenu0", [](const helpWnd& w) -> fw::MenuItem* { return w.UntitledMenu0().get(); }},
        {"EditClear", [](const helpWnd& w) -> fw::MenuItem* { return w.EditClear().get(); }},
        {"EditPaste", [](const helpWnd& w) -> fw::MenuItem* { return w.EditPaste().get(); }},
        {"EditCopy", [](const helpWnd& w) -> fw::MenuItem* { return w.EditCopy().get(); }},
        {"EditCut", [](const helpWnd& w) -> fw::MenuItem* { return w.EditCut().get(); }},
        {"UntitledMenu1", [](const helpWnd& w) -> fw::MenuItem* { return w.UntitledMenu1().get(); }},
        {"EditUndo", [](const helpWnd& w) -> fw::MenuItem* { return w.EditUndo().get(); }},
        {"FileMenu", [](const helpWnd& w) -> fw::MenuItem* { return w.FileMenu().get(); }},
        {"AboutItem", [](const helpWnd& w) -> fw::MenuItem* { return w.AboutItem().get(); }},
        {"FileQuit", [](const helpWnd& w) -> fw::MenuItem* { return w.FileQuit().get(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fw::MenuItem* item = row.get(help);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Name(), QString::fromLatin1(row.name));
        EXPECT_EQ(item, MenuBar1::Instance()->Lookup(QString::fromLatin1(row.name)).get());
    }

    help.SetMenuBar(nullptr);
    // With the window's bar cleared, the accessors raise NilObjectException. This shows they look
    // up the item through the window's current bar.
    EXPECT_THROW((void)help.EditUndo(), fw::NilObjectException);
}

namespace {

// What a chosen menu item is expected to do, as seen through the Snapshot taken before and after
// the choice.
enum class Effect {
    Nothing,     // no window changes, no quit
    Quits,       // quit with exit code 0
    ShowsAbout,  // the about window shows; the others stay as they were
    ShowsHelp,   // the help window shows (built if needed)
    ShowsMain,   // the main window shows again; the help window stays open
};

struct RouteRow {
    const char* front;  // "main" or "help"
    const char* item;
    // Whether the front window reports a handler of its own for the item, as HasMenuHandler
    // checks.
    bool programHandler;  // a handler of the program is registered
    Effect effect;
};

struct Snapshot {
    bool about, main, help;
    std::size_t windows;
};

// Records which of the three windows are shown and how many implicit windows exist at that moment.
Snapshot Take() {
    return {IsShown<AboutWnd>(), IsShown<ControlWnd>(), IsShown<helpWnd>(), fw::testseam::ImplicitWindowCount()};
}

}  // namespace

TEST_F(MenuRoutingTest, EachItemDoesWhatTheFrontWindowRoutesItTo) {
    const char* const editItems[] = {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"};
    std::vector<RouteRow> rows = {
        {"main", "FileQuit", true, Effect::Quits},
        {"main", "AboutItem", true, Effect::ShowsAbout},
        {"main", "InfoItem", true, Effect::ShowsHelp},
        {"main", "ControlItem", false, Effect::Nothing},
        // The framework's actions of the quit and preferences item classes.
        {"help", "FileQuit", false, Effect::Quits},
        {"help", "AboutItem", false, Effect::Nothing},
        {"help", "InfoItem", false, Effect::Nothing},
        {"help", "ControlItem", true, Effect::ShowsMain},
    };
    for (const char* front : {"main", "help"}) {
        // Every Edit item does nothing and has no program handler, whichever window is in front.
        for (const char* item : editItems) rows.push_back({front, item, false, Effect::Nothing});
    }

    for (const RouteRow& row : rows) {
        SCOPED_TRACE(std::string(row.front) + " in front, " + row.item);
        // Each row starts from a clean slate, so a quit request or window left over from the
        // previous row cannot leak into it.
        Clean();
        ControlWnd& main = StartToMainWindow();
        fw::Window* front = &main;
        ControlWnd* mainBefore = &main;
        helpWnd* helpBefore = nullptr;
        if (QByteArray(row.front) == "help") {
            fwtest::Click(*main.Info());
            helpBefore = Existing<helpWnd>();
            ASSERT_NE(helpBefore, nullptr);
            // So that showing the main window again can be seen.
            if (row.effect == Effect::ShowsMain) main.Hide();
            // The help window is shown and activated so that it is the window the item is chosen
            // from.
            fwtest::ShowAndActivate(*helpBefore);
            front = helpBefore;
        }
        const QString name = QString::fromLatin1(row.item);
        // Handler presence is checked before the choice, against the row's programHandler column.
        EXPECT_EQ(front->HasMenuHandler(name), row.programHandler);

        const Snapshot before = Take();
        fwtest::ChooseMenuItem(*front, name);
        const Snapshot after = Take();

        EXPECT_EQ(fw::testseam::QuitRequested(), row.effect == Effect::Quits);
        if (row.effect == Effect::Quits) {
            EXPECT_EQ(fw::testseam::QuitExitCode(), 0);
        }
        // No item, in either window, may replace the main window with a new one.
        EXPECT_EQ(Existing<ControlWnd>(), mainBefore) << "the main window was rebuilt";
        if (helpBefore != nullptr) {
            EXPECT_EQ(Existing<helpWnd>(), helpBefore);
        }

        switch (row.effect) {
        case Effect::Nothing:
        case Effect::Quits:
            EXPECT_EQ(after.about, before.about);
            EXPECT_EQ(after.main, before.main);
            EXPECT_EQ(after.help, before.help);
            EXPECT_EQ(after.windows, before.windows);
            break;
        case Effect::ShowsAbout:
            EXPECT_TRUE(after.about);
            EXPECT_TRUE(after.main);
            // The splash already exists as the about window, so About shows it again and the
            // implicit window count stays the same.
            EXPECT_EQ(after.windows, before.windows) << "a second about window";
            break;
        case Effect::ShowsHelp:
            EXPECT_TRUE(after.help);
            EXPECT_TRUE(after.main);
            // Info with the main window in front builds the help window, so the count rises by
            // one.
            EXPECT_EQ(after.windows, before.windows + 1);
            break;
        case Effect::ShowsMain:
            EXPECT_FALSE(before.main);
            EXPECT_TRUE(after.main);
            EXPECT_TRUE(after.help) << "the help window closed";
            // ControlItem shows the main window that was hidden above, without building one; the
            // help window stays open.
            EXPECT_EQ(after.windows, before.windows);
            break;
        }
        EXPECT_TRUE(dialogs.Messages().isEmpty()) << fwtest::Str(dialogs.LastMessage());
    }
}

TEST_F(MenuRoutingTest, ControlBuildsTheMainWindowOnlyWhenNoneExists) {
    // Only early start-up runs, so no main window exists when the help window is built.
    EarlyStartup();
    helpWnd& help = helpWnd::Instance();
    ASSERT_EQ(Existing<ControlWnd>(), nullptr);
    fwtest::ChooseMenuItem(help, QStringLiteral("ControlItem"));
    ControlWnd* main = Existing<ControlWnd>();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->IsShown());
    EXPECT_TRUE(help.IsShown());
}
