// The application object, the runtime's loop and Quit, the unhandled-exception
// routine, Beep and pictures.

#include "filetype.h"
#include "framework.h"
#include "qtdialogs.h"
#include "scripteddialogs.h"
#include "testmain.h"
#include "testseam.h"
#include "ui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <new>
#include <stdexcept>

namespace {

// Each case pairs a thrown value with a phrase its message must contain, so the wording around it
// stays free. Framework exceptions, standard ones and even a thrown int are covered:
// std::runtime_error and the int both fall to the generic "unexpected error" text, while a
// RuntimeException's own message is kept.
TEST(UnhandledException, MessagesSayWhatFailedInPlainWords) {
    struct Case {
        std::exception_ptr error;
        QString expectedPart;
    };
    const Case cases[] = {
        {std::make_exception_ptr(fw::IOException("The file \"a.txt\" could not be opened.", 2)),
         "The file \"a.txt\" could not be opened."},
        {std::make_exception_ptr(fw::NilObjectException("")), "does not exist"},
        {std::make_exception_ptr(fw::OutOfBoundsException("")), "outside the bounds"},
        {std::make_exception_ptr(fw::RuntimeException("Something specific.")), "Something specific."},
        {std::make_exception_ptr(std::bad_alloc()), "not enough memory"},
        {std::make_exception_ptr(std::runtime_error("boom")), "unexpected error"},
        {std::make_exception_ptr(42), "unexpected error"},
    };
    for (const Case& c : cases) {
        const QString text = fw::UnhandledExceptionMessage(c.error);
        EXPECT_TRUE(text.contains(c.expectedPart)) << fwtest::Str(text);
    }
    // An IOException's own message is the whole text.
    EXPECT_EQ(fw::UnhandledExceptionMessage(std::make_exception_ptr(fw::IOException("Disk full: \"r.txt\"."))),
              "Disk full: \"r.txt\".");
}

// Guard gives false and GuardValue its fallback only when the callable throws; a clean run gives
// true or the callable's own result (3 here, not 7). Only the two throwing calls raise the
// unhandled-exception count and add a message, so the difference of 2 from "before" shows the
// clean calls add nothing, and counting from "before" ignores earlier tests in the same process.
TEST(UnhandledException, GuardShowsTheMessageAndReturnsTheFallback) {
    fwtest::ScriptedDialogs dialogs;
    const int before = fw::testseam::UnhandledExceptionCount();
    EXPECT_FALSE(fw::Guard([] { throw fw::IOException("Cannot read \"x\"."); }));
    EXPECT_EQ(fw::GuardValue(7, []() -> int { throw std::runtime_error("no"); }), 7);
    EXPECT_EQ(fw::GuardValue(7, [] { return 3; }), 3);
    EXPECT_TRUE(fw::Guard([] {}));
    EXPECT_EQ(fw::testseam::UnhandledExceptionCount() - before, 2);
    EXPECT_EQ(dialogs.Messages().size(), 2);
    EXPECT_EQ(dialogs.Messages().first(), "Cannot read \"x\".");
}

// ShowMessage throwing stands in for a display that cannot show anything; reporting the first
// exception must not let this second one out. The previous service is put back afterwards so that
// later tests reach the dialogs they install.
TEST(UnhandledException, AFailingMessageDialogDoesNotEscape) {
    struct Broken : fw::DialogService {
        void ShowMessage(const QString&) override { throw std::runtime_error("no display"); }
        fw::FolderItemPtr GetOpenFolderItem(const QString&, const QString&) override { return nullptr; }
        fw::FolderItemPtr GetSaveFolderItem(const QString&, const QString&, const QString&) override { return nullptr; }
    } broken;
    fw::DialogService* previous = fw::SetDialogService(&broken);
    EXPECT_NO_THROW(fw::UnhandledException(std::make_exception_ptr(fw::IOException("x"))));
    fw::SetDialogService(previous);
}

// A registered type's name gives that type's filter, a text already in "Name (*.ext)" form passes
// through as it is, and an unknown type or an empty name gives an empty filter.
TEST(QtDialogs, FilterComesFromTheRegisteredFileType) {
    fw::FileType type;
    type.SetName("text/x-lumivar-test");
    type.SetExtensions(".dat;.txt");
    const QString name = type.ToText();
    EXPECT_EQ(fw::DialogFilter(name), fw::FileTypeFilter(name));
    EXPECT_TRUE(fw::DialogFilter(name).contains("*.txt"));
    EXPECT_EQ(fw::DialogFilter("Pictures (*.png)"), "Pictures (*.png)");
    EXPECT_EQ(fw::DialogFilter("text/unknown"), "");  // every file
    EXPECT_EQ(fw::DialogFilter(""), "");
}

// Reads the folder (and, for a save dialog, the proposed file) of the file
// dialog that the next modal moment brings up, then cancels it. Its checks
// end with it.
struct FileDialogPeek {
    QString folder, file;
    bool seen = false;
    // Context object for the timer: when a peek goes out of scope this object is destroyed with
    // it, and Qt then drops any pending single-shot, so a re-armed timer never reaches a dead
    // peek.
    QObject alive;

    void Arm() {
        // Arm is called before the blocking dialog call; the timer fires inside that call's modal
        // event loop and polls every 10 ms until the dialog is the active modal widget.
        QTimer::singleShot(10, &alive, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                Arm();  // not up yet
                return;
            }
            seen = true;
            folder = dialog->directory().absolutePath();
            file = dialog->selectedFiles().value(0);
            // Rejecting ends the modal loop, which is why the service's call returns nullptr in
            // the test.
            dialog->reject();
        });
    }
};

TEST(QtDialogs, FileDialogsOpenInTheStartFolder) {
    QTemporaryDir start;
    ASSERT_TRUE(start.isValid());
    fw::QtDialogService service;
    {
        SCOPED_TRACE("open");
        FileDialogPeek peek;
        peek.Arm();
        // The call blocks until the peek's timer rejects the dialog; seen is checked afterwards
        // because without it folder and file would still be empty.
        EXPECT_EQ(service.GetOpenFolderItem("text/unknown", start.path()), nullptr);  // cancelled
        ASSERT_TRUE(peek.seen);
        EXPECT_EQ(peek.folder, start.path());
    }
    {
        SCOPED_TRACE("save");
        FileDialogPeek peek;
        peek.Arm();
        EXPECT_EQ(service.GetSaveFolderItem("text/unknown", "LumivarResults.txt", start.path()), nullptr);
        ASSERT_TRUE(peek.seen);
        EXPECT_EQ(peek.folder, start.path());
        EXPECT_EQ(peek.file, QDir(start.path()).filePath("LumivarResults.txt"));
    }
    {
        SCOPED_TRACE("save without a start folder");
        FileDialogPeek peek;
        peek.Arm();
        // With no start folder the dialog picks its own, so only the proposed file name is
        // checked.
        EXPECT_EQ(service.GetSaveFolderItem("text/unknown", "LumivarResults.txt", QString()), nullptr);
        ASSERT_TRUE(peek.seen);
        EXPECT_EQ(QFileInfo(peek.file).fileName(), "LumivarResults.txt");
    }
}

// The start folder follows the last file chosen in either dialog, and a cancel leaves it as it
// was. Trace: opening /data/a/loadings.txt makes the next save start in /data/a; saving
// /data/b/results.txt and then cancelling keeps /data/b; "/data/c/../d/x.txt" leaves "/data/d".
TEST(FileDialogs, StartInTheFolderOfTheFileLastChosenInEither) {
    fwtest::ScriptedDialogs dialogs;
    using Kind = fwtest::ScriptedDialogs::Kind;
    struct Step {
        Kind kind;
        const char* answer;  // nullptr: cancelled
        const char* startFolder;
    };
    const Step steps[] = {
        {Kind::Open, nullptr, ""},  // nothing chosen yet: the dialog's own start
        {Kind::Save, nullptr, ""},
        {Kind::Open, "/data/a/loadings.txt", ""},
        {Kind::Save, "/data/b/results.txt", "/data/a"},  // open, then save
        {Kind::Save, nullptr, "/data/b"},
        {Kind::Open, "/data/c/more.txt", "/data/b"},  // save, then open
        {Kind::Open, "/data/c/again.txt", "/data/c"},
        {Kind::Save, "/data/c/../d/x.txt", "/data/c"},
        {Kind::Open, nullptr, "/data/d"},  // the folder as a clean path
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.answer != nullptr ? step.answer : "cancelled");
        const bool open = step.kind == Kind::Open;
        if (step.answer == nullptr) {
            open ? dialogs.CancelOpen() : dialogs.CancelSave();
        } else {
            open ? dialogs.AnswerOpen(step.answer) : dialogs.AnswerSave(step.answer);
        }
        // Checked before the dialog is asked for, and again in the recorded request, so the query
        // and the folder the dialog was given agree.
        EXPECT_EQ(fw::DialogStartFolder(), step.startFolder);
        const fw::FolderItemPtr item =
            open ? fw::GetOpenFolderItem("text/plain") : fw::GetSaveFolderItem("text/plain", "results.txt");
        EXPECT_EQ(item != nullptr, step.answer != nullptr);
        ASSERT_FALSE(dialogs.Requests().empty());
        EXPECT_EQ(dialogs.Requests().back().kind, step.kind);
        EXPECT_EQ(dialogs.Requests().back().startFolder, step.startFolder);
    }
    // The next test's stand-in starts as the program's first dialog does.
    fwtest::ScriptedDialogs next;
    EXPECT_EQ(fw::DialogStartFolder(), "");
}

// RuntimeRegisterAppObject takes the object over; App() returns it until DestroyAppObject, then
// null. The version arguments map in order to major, minor, bug, non-release, stage, long, short
// and package text, as the getters below confirm. SupportsHiDPI is set on the class, not the
// object.
TEST(ApplicationObject, KeepsItsVersionDataAndMenuBar) {
    auto app = std::make_unique<fw::Application>();
    app->_x_SetVersionData(3, 1, 0, 0, 3, "Copyright line", "3.1", "Lumivar");
    auto bar = std::make_shared<fw::MenuBar>();
    app->SetMenuBar(bar);
    fw::Application::SetSupportsHiDPI(true);
    fw::RuntimeRegisterAppObject(std::move(app));
    ASSERT_NE(fw::App(), nullptr);
    EXPECT_EQ(fw::App()->MajorVersion(), 3);
    EXPECT_EQ(fw::App()->MinorVersion(), 1);
    EXPECT_EQ(fw::App()->BugVersion(), 0);
    EXPECT_EQ(fw::App()->NonReleaseVersion(), 0);
    EXPECT_EQ(fw::App()->StageCode(), 3);
    EXPECT_EQ(fw::App()->LongVersion(), "Copyright line");
    EXPECT_EQ(fw::App()->ShortVersion(), "3.1");
    EXPECT_EQ(fw::App()->PackageInfo(), "Lumivar");
    EXPECT_EQ(fw::App()->GetMenuBar(), bar.get());
    EXPECT_TRUE(fw::Application::SupportsHiDPI());
    EXPECT_FALSE(fw::App()->IsEventImplemented("Open"));
    fw::DestroyAppObject();
    EXPECT_EQ(fw::App(), nullptr);
}

// RunFrameworkInitialization only queues the callable, so ran is still false until Run starts the
// loop. The zero-delay Quit is queued from inside the callable, so it runs after the callable's
// IOException has been shown as a message, and Run then returns 4. Resetting the quit request at
// both ends keeps it from reaching other tests.
TEST(Runtime, FinalInitialisationRunsInTheLoopAndQuitEndsItWithItsCode) {
    fwtest::ScriptedDialogs dialogs;
    fw::testseam::ResetQuitRequest();
    bool ran = false;
    fwtest::TheRuntime().RunFrameworkInitialization([&] {
        ran = true;
        QTimer::singleShot(0, [] { fw::Quit(4); });
        throw fw::IOException("Start-up could not read \"x\".");  // shown, and the loop goes on
    });
    EXPECT_FALSE(ran);
    EXPECT_EQ(fwtest::TheRuntime().Run(), 4);
    EXPECT_TRUE(ran);
    EXPECT_EQ(dialogs.Messages(), QStringList{"Start-up could not read \"x\"."});
    fw::testseam::ResetQuitRequest();
}

// Quit with no loop running is kept as a request; Run sees it and returns its code instead of
// waiting for events.
TEST(Runtime, QuitBeforeTheLoopStartsIsHonoured) {
    fw::testseam::ResetQuitRequest();
    fw::Quit(0);
    EXPECT_TRUE(fw::testseam::QuitRequested());
    EXPECT_EQ(fwtest::TheRuntime().Run(), 0);
    fw::testseam::ResetQuitRequest();
}

TEST(Beep, IsCounted) {
    // Counting from the value before the two calls ignores beeps from other tests.
    const int before = fw::testseam::BeepCount();
    fw::Beep();
    fw::Beep();
    EXPECT_EQ(fw::testseam::BeepCount() - before, 2);
}

// The folders are searched in order, and logo.png exists only in the second, so finding it shows
// the search passes over the first. A file that does not decode, a missing name, a name climbing
// out with "..", and an empty name each give nil. The path is cleared at the end so later tests do
// not search these temporary folders, which are removed when the test ends.
TEST(Pictures, FoundByNameOrNil) {
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    QImage image(16, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QDir(second.path()).filePath("logo.png")));
    QFile broken(QDir(first.path()).filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    fw::SetPictureSearchPath({first.path(), second.path()});
    fw::Picture logo = fw::RuntimeGetPictureFromResourceManager("logo.png");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), QSize(16, 8));
    EXPECT_EQ(fw::RuntimeGetPictureFromResourceManager("missing.png"), nullptr);
    EXPECT_EQ(fw::RuntimeGetPictureFromResourceManager("broken.png"), nullptr);
    EXPECT_EQ(fw::RuntimeGetPictureFromResourceManager("../logo.png"), nullptr);
    EXPECT_EQ(fw::RuntimeGetPictureFromResourceManager(""), nullptr);
    fw::SetPictureSearchPath({});
}

// The build copies the program's pictures into "resources" beside this test
// executable, as it does beside the program.
TEST(Pictures, TheProgramsOwnPicturesAreFoundBesideTheExecutable) {
    // The default path's first entry is the "resources" folder beside this executable.
    EXPECT_EQ(fw::PictureSearchPath().value(0),
              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources")));
    const fw::Picture logo = fw::RuntimeGetPictureFromResourceManager("Lumivar64.png");
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->isNull());
}

// The folders are found from the executable's own folder alone: "resources"
// beside it, then the installed data folder next to its "bin" folder.
TEST(Pictures, FoldersBesideTheExecutable) {
    struct Case {
        const char* executableDir;
        QStringList expected;
    };
    const Case cases[] = {
        {"/opt/lumivar/bin", {"/opt/lumivar/bin/resources", "/opt/lumivar/share/lumivar"}},
        {"/opt/lumivar/bin/", {"/opt/lumivar/bin/resources", "/opt/lumivar/share/lumivar"}},
        {"C:/Program Files/Lumivar/bin",
         {"C:/Program Files/Lumivar/bin/resources", "C:/Program Files/Lumivar/share/lumivar"}},
    };
    // A trailing slash gives the same folders; the data folder is share/lumivar under the parent
    // of bin.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executableDir);
        EXPECT_EQ(fw::PictureFoldersBeside(QString::fromUtf8(c.executableDir)), c.expected);
    }
}

// An installed program: the executable in <prefix>/bin, its pictures in
// <prefix>/share/lumivar and no "resources" folder beside it.
TEST(Pictures, FoundInTheInstalledDataFolder) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QDir root(prefix.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("bin")) && root.mkpath(QStringLiteral("share/lumivar")));
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(root.filePath(QStringLiteral("share/lumivar/logo.png"))));

    // From the bin folder the list ends with share/lumivar, where logo.png is; the path is cleared
    // before the asserts so a failing one cannot leave it set.
    fw::SetPictureSearchPath(fw::PictureFoldersBeside(root.filePath(QStringLiteral("bin"))));
    const fw::Picture logo = fw::RuntimeGetPictureFromResourceManager("logo.png");
    fw::SetPictureSearchPath({});
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), QSize(64, 64));
}

// A 20 by 20 window with a 10 by 10 blue backdrop on white: (2,2) lies inside the backdrop and
// (15,15) outside it, so the backdrop is drawn unstretched from the top-left and the background
// colour fills the rest. grab renders the content widget without showing the window.
TEST(Pictures, BackdropsAreDrawn) {
    fw::Window window;
    window.SetWidth(20);
    window.SetHeight(20);
    window.SetResizeable(false);
    window.SetHasBackgroundColor(true);
    window.SetBackgroundColor(fw::kWhite);
    auto pixmap = std::make_shared<QPixmap>(10, 10);
    pixmap->fill(Qt::blue);
    window.SetBackdrop(pixmap);
    window.Constructor();
    const QImage shot = window.ContentWidget()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(Qt::blue));
    EXPECT_EQ(QColor(shot.pixel(15, 15)), QColor(Qt::white));
}

}  // namespace
