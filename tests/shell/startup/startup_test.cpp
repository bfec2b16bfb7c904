// Start-up, the application object, the splash and about window, and the
// ways the program ends.

#include "shelltest.h"

#include "menubar1.h"
#include "pictures.h"
#include "product.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <csignal>
#include <functional>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace shelltest;

namespace {

QString Notice() { return QString::fromUtf16(product::kCopyrightNotice); }

// Runs the whole program (Main on the test's runtime). `script` runs once the
// splash is up, inside the event loop; a watchdog ends a run that never quits
// with code 99.
int RunProgram(std::function<void()> script) {
    // Polls every 5 ms until the about window exists, then runs the script once. Stopping the poll
    // and setting the flag keep it from running again, and scriptRan is checked after Main
    // returns.
    bool scriptRan = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (scriptRan || Existing<AboutWnd>() == nullptr) return;
        scriptRan = true;
        poll.stop();
        try {
            script();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the script raised: " << e.what();
            fw::Quit(98);
        }
    });
    poll.start();
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "the program did not quit";
        fw::Quit(99);
    });
    // Fires once after 15 seconds if Main has not returned by then.
    watchdog.start(15000);
    // Main runs the event loop. Both timers and the flag that the poll captures by reference live
    // on this stack frame until Main returns.
    const int code = Main(fwtest::TheRuntime());
    EXPECT_TRUE(scriptRan);
    return code;
}

}  // namespace

class StartupTest : public ShellTest {};

TEST_F(StartupTest, StartCreatesOnlyTheSplash) {
    AboutWnd& about = StartToSplash();

    // Only the splash exists after start-up.
    EXPECT_EQ(fw::testseam::ImplicitWindowCount(), 1u);
    EXPECT_EQ(Existing<ControlWnd>(), nullptr);
    EXPECT_EQ(Existing<helpWnd>(), nullptr);
    EXPECT_TRUE(about.IsShown());
    EXPECT_EQ(ShownProgramWindows(), 1);
    EXPECT_TRUE(dialogs.Messages().isEmpty());
}

TEST_F(StartupTest, ApplicationObjectCarriesVersionDataAndTheSharedMenuBar) {
    EarlyStartup();
    fw::Application* app = fw::App();
    ASSERT_NE(app, nullptr);
    // The application object must be the program's own Lumivar class.
    EXPECT_NE(dynamic_cast<Lumivar*>(app), nullptr);
    EXPECT_EQ(app->MajorVersion(), 3);
    EXPECT_EQ(app->MinorVersion(), 1);
    EXPECT_EQ(app->BugVersion(), 0);
    EXPECT_EQ(app->NonReleaseVersion(), 0);
    EXPECT_EQ(app->StageCode(), 3);
    EXPECT_EQ(app->LongVersion(), Notice());
    EXPECT_EQ(app->ShortVersion(), QStringLiteral("3.1"));
    EXPECT_EQ(app->PackageInfo(), QStringLiteral("Lumivar"));
    EXPECT_EQ(app->GetMenuBar(), MenuBar1::Instance().get());
    EXPECT_FALSE(app->IsEventImplemented(QStringLiteral("UnhandledException")));
    EXPECT_TRUE(fw::Application::SupportsHiDPI());
    // Early start-up opens no window.
    EXPECT_EQ(fw::testseam::ImplicitWindowCount(), 0u);
}

TEST_F(StartupTest, SplashShowsPictureNoticeAndTimer) {
    AboutWnd& about = StartToSplash();

    EXPECT_EQ(about.ContentWidget()->size(), QSize(512, 512));
    EXPECT_TRUE(about.Widget()->windowFlags() & Qt::FramelessWindowHint);
    // Equal minimum and maximum sizes mean the splash cannot be resized.
    EXPECT_EQ(about.Widget()->minimumSize(), about.Widget()->maximumSize()) << "the user can resize it";
    EXPECT_EQ(about.GetMenuBar(), nullptr);
    EXPECT_EQ(about.QtMenuBar(), nullptr);
    for (const char* item : {"FileQuit", "AboutItem", "InfoItem", "ControlItem"}) {
        EXPECT_FALSE(about.HasMenuHandler(QString::fromLatin1(item))) << item;
    }

    ASSERT_NE(about.Backdrop(), nullptr);
    // The backdrop is the very picture the Lumivar512 getter returns.
    EXPECT_EQ(about.Backdrop(), Lumivar512());
    EXPECT_EQ(about.Backdrop()->size(), QSize(512, 512));

    fw::Label& label = *about.StaticText2();
    EXPECT_EQ(label.Text(), Notice());
    // The label fills the bottom strip across the full width: 479 + 33 = 512.
    EXPECT_EQ(label.Widget()->geometry(), QRect(0, 479, 512, 33));
    EXPECT_EQ(label.TextColor(), (fw::Color{0x00, 0x7d, 0x80, 0x00}));
    EXPECT_EQ(label.Alignment(), fw::TextAlignment::Center);

    fw::Timer& timer = *about.Timer1();
    EXPECT_EQ(timer.RunMode(), 1);
    EXPECT_EQ(timer.Period(), 4000);
    EXPECT_TRUE(timer.IsRunning());

    // Centred on the main screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint offset = about.Widget()->frameGeometry().center() - screen.center();
    // The splash's centre may be at most 2 pixels (Manhattan distance) from the primary screen's
    // centre.
    EXPECT_LE(offset.manhattanLength(), 2) << "splash is not centred";
}

// Each way out of the splash brings the main window once; a later timer
// firing finds the same main window and builds no second one.
TEST_F(StartupTest, SplashGivesWayToOneMainWindow) {
    struct Case {
        const char* what;
        std::function<void(AboutWnd&)> trigger;
    };
    // Shortens the period to 20 ms so the timer fires within the wait below.
    const Case cases[] = {
        {"timer", [](AboutWnd& a) { a.Timer1()->SetPeriod(20); }},
        {"click in the picture", [](AboutWnd& a) { fwtest::ClickWindow(a, QPoint(100, 200)); }},
        {"right click in the picture", [](AboutWnd& a) { fwtest::ClickWindow(a, QPoint(300, 40), Qt::RightButton); }},
        {"middle click in the picture",
         [](AboutWnd& a) { fwtest::ClickWindow(a, QPoint(256, 256), Qt::MiddleButton); }},
        {"click on the notice", [](AboutWnd& a) { fwtest::Click(*a.StaticText2()); }},
        {"right click on the notice",
         [](AboutWnd& a) { QTest::mouseClick(a.StaticText2()->Widget(), Qt::RightButton); }},
        {"letter key", [](AboutWnd& a) { fwtest::PressKeyInWindow(a, Qt::Key_A); }},
        {"Escape", [](AboutWnd& a) { fwtest::PressKeyInWindow(a, Qt::Key_Escape); }},
        {"Return", [](AboutWnd& a) { fwtest::PressKeyInWindow(a, Qt::Key_Return); }},
        {"Tab", [](AboutWnd& a) { fwtest::PressKeyInWindow(a, Qt::Key_Tab); }},
        {"arrow key", [](AboutWnd& a) { fwtest::PressKeyInWindow(a, Qt::Key_Left); }},
        {"F5", [](AboutWnd& a) { fwtest::PressKeyInWindow(a, Qt::Key_F5); }},
        {"Home", [](AboutWnd& a) { fwtest::PressKeyInWindow(a, Qt::Key_Home); }},
        {"Page Down", [](AboutWnd& a) { fwtest::PressKeyInWindow(a, Qt::Key_PageDown); }},
        {"Ctrl+C", [](AboutWnd& a) { fwtest::PressKeyInWindow(a, Qt::Key_C, Qt::ControlModifier); }},
        {"Alt+F4", [](AboutWnd& a) { fwtest::PressKeyInWindow(a, Qt::Key_F4, Qt::AltModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each trigger starts from a clean start-up.
        Clean();
        AboutWnd& about = StartToSplash();
        c.trigger(about);
        // Waits up to 3000 ms because the timer case reacts asynchronously.
        ASSERT_TRUE(QTest::qWaitFor([] { return IsShown<ControlWnd>(); }, 3000));
        EXPECT_FALSE(about.IsShown());
        ControlWnd* main = Existing<ControlWnd>();
        EXPECT_EQ(ShownWindowsOf<ControlWnd>(), 1);
        // Two windows exist: the hidden splash and the main window.
        EXPECT_EQ(fw::testseam::ImplicitWindowCount(), 2u);

        // The timer fires later (or, after the timer case, once more by hand):
        // still that one main window.
        about.Timer1_Action(*about.Timer1());
        EXPECT_EQ(Existing<ControlWnd>(), main);
        EXPECT_EQ(ShownWindowsOf<ControlWnd>(), 1);
        EXPECT_EQ(fw::testseam::ImplicitWindowCount(), 2u);
        EXPECT_FALSE(about.IsShown());
    }
}

// A modifier or lock key pressed alone is no key press: the splash stays.
TEST_F(StartupTest, LoneModifierKeysLeaveTheSplashUp) {
    AboutWnd& about = StartToSplash();
    for (const Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_CapsLock}) {
        fwtest::PressKeyInWindow(about, key);
    }
    // Gives any delayed reaction 50 ms to show before checking that the splash is still up.
    QTest::qWait(50);
    EXPECT_TRUE(about.IsShown());
    EXPECT_EQ(Existing<ControlWnd>(), nullptr);
    EXPECT_EQ(ShownProgramWindows(), 1);
}

TEST_F(StartupTest, TimerFiresOnlyOnce) {
    AboutWnd& about = StartToSplash();
    about.Timer1()->SetPeriod(10);
    ASSERT_TRUE(QTest::qWaitFor([] { return IsShown<ControlWnd>(); }, 3000));
    // After its first firing the timer is stopped.
    EXPECT_FALSE(about.Timer1()->IsRunning());

    // Shown again as the about box, it stays up: the timer does not run again.
    about.Show();
    // 60 ms is several 10 ms periods, so a timer that was still running would have hidden the
    // about box again.
    QTest::qWait(60);
    EXPECT_TRUE(about.IsShown());
}

TEST_F(StartupTest, AboutShowsTheSplashAgainAndGivesBackTheSameMainWindow) {
    ControlWnd& main = StartToMainWindow();
    AboutWnd& about = *Existing<AboutWnd>();
    const fw::Picture backdrop = about.Backdrop();

    // A report in the results area.
    dialogs.AnswerOpen(QStringLiteral(LUMIVAR_EXAMPLE14_FILE));
    fwtest::TypeText(*main.VarFld(), QStringLiteral("14"));
    fwtest::Click(*main.calcBtn());
    const QString report = main.resultsFld()->Text();
    ASSERT_FALSE(report.isEmpty());
    ASSERT_TRUE(dialogs.Messages().isEmpty()) << fwtest::Str(dialogs.LastMessage());

    fwtest::ChooseMenuItem(main, QStringLiteral("AboutItem"));
    EXPECT_TRUE(about.IsShown());
    EXPECT_TRUE(main.IsShown()) << "About hides nothing";
    EXPECT_EQ(Existing<AboutWnd>(), &about);
    EXPECT_EQ(about.StaticText2()->Text(), Notice());
    EXPECT_EQ(about.Backdrop(), backdrop);
    // Only the label and the timer exist, so showing the about box again adds no controls.
    EXPECT_EQ(about.Controls().size(), 2u) << "no control is created again";

    // A click in the about box hides it and leaves the same main window with its report unchanged.
    fwtest::ClickWindow(about, QPoint(256, 100));
    EXPECT_FALSE(about.IsShown());
    EXPECT_EQ(Existing<ControlWnd>(), &main);
    EXPECT_TRUE(main.IsShown());
    EXPECT_EQ(main.resultsFld()->Text(), report);

    // A key in the about box does the same.
    fwtest::ChooseMenuItem(main, QStringLiteral("AboutItem"));
    fwtest::PressKeyInWindow(about, Qt::Key_Space);
    EXPECT_FALSE(about.IsShown());
    EXPECT_EQ(Existing<ControlWnd>(), &main);
    // Still two windows: About reused the splash and built nothing new.
    EXPECT_EQ(fw::testseam::ImplicitWindowCount(), 2u);
}

TEST_F(StartupTest, HelpButtonAndInfoItemOpenOneHelpWindow) {
    ControlWnd& main = StartToMainWindow();

    fwtest::Click(*main.Info());
    helpWnd* help = Existing<helpWnd>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->IsShown());

    // A second Info click and the Info item both reuse the first help window.
    fwtest::Click(*main.Info());
    fwtest::ChooseMenuItem(main, QStringLiteral("InfoItem"));
    EXPECT_EQ(Existing<helpWnd>(), help);
    EXPECT_EQ(ShownWindowsOf<helpWnd>(), 1);
    EXPECT_TRUE(main.IsShown());
}

// The whole program, event loop included.
TEST_F(StartupTest, ProgramEndsWithExitCodeZero) {
    struct Case {
        const char* what;
        std::function<void()> script;
    };
    const Case cases[] = {
        {"Exit in the main window",
         [] {
             // At script time only the splash exists.
             EXPECT_EQ(fw::testseam::ImplicitWindowCount(), 1u) << "more than the splash at start";
             fwtest::ClickWindow(*Existing<AboutWnd>(), QPoint(10, 10));
             fwtest::ChooseMenuItem(*Existing<ControlWnd>(), QStringLiteral("FileQuit"));
         }},
        {"closing the main window",
         [] {
             // Any key leaves the splash; closing the main window must then end the program.
             fwtest::PressKeyInWindow(*Existing<AboutWnd>(), Qt::Key_X);
             Existing<ControlWnd>()->Widget()->close();
         }},
        {"Exit in the help window, after the splash timed out",
         [] {
             // A 10 ms period lets the splash time out instead of being clicked.
             Existing<AboutWnd>()->Timer1()->SetPeriod(10);
             ASSERT_TRUE(QTest::qWaitFor([] { return IsShown<ControlWnd>(); }, 3000));
             fwtest::Click(*Existing<ControlWnd>()->Info());
             fwtest::ChooseMenuItem(*Existing<helpWnd>(), QStringLiteral("FileQuit"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clean();
        // RunProgram returns Main's exit code, which must be 0 for each way out.
        EXPECT_EQ(RunProgram(c.script), 0);
        EXPECT_TRUE(fw::testseam::QuitRequested());
        EXPECT_TRUE(dialogs.Messages().isEmpty()) << fwtest::Str(dialogs.LastMessage());
    }
}

TEST_F(StartupTest, FailedStartIsShownAndEndsWithFailureCode) {
    {
        SCOPED_TRACE("early start-up raises");
        bool lateRan = false;
        // The early step throws, so the late step must not run and the failure code is returned.
        // The exception's text reaches exactly one message.
        const int code = RunStartup(
            fwtest::TheRuntime(), [] { throw fw::IOException(QStringLiteral("The file types could not be built.")); },
            [&] { lateRan = true; });
        EXPECT_EQ(code, kStartupFailedExitCode);
        EXPECT_NE(code, 0);
        EXPECT_FALSE(lateRan) << "the event loop ran after a failed start";
        EXPECT_EQ(fw::App(), nullptr);
        EXPECT_EQ(fw::testseam::ImplicitWindowCount(), 0u);
        ASSERT_EQ(dialogs.Messages().size(), 1);
        EXPECT_TRUE(dialogs.LastMessage().contains(QStringLiteral("The file types could not be built.")));
    }
    Clean();
    // Clears the first case's message so that the second case counts only its own.
    dialogs.ClearMessages();
    {
        SCOPED_TRACE("the first window cannot be built");
        // A real early start-up with a late step that throws. The result must still be the failure
        // code, one message and no shown program window.
        const int code = RunStartup(fwtest::TheRuntime(), &EarlyStartup, [] {
            throw fw::NilObjectException(QStringLiteral("The splash could not be built."));
        });
        EXPECT_EQ(code, kStartupFailedExitCode);
        EXPECT_EQ(dialogs.Messages().size(), 1);
        EXPECT_EQ(ShownProgramWindows(), 0);
    }
}

#if defined(Q_OS_UNIX) && defined(LUMIVAR_EXECUTABLE)
// The program itself, started under a file-size limit with SIGXFSZ at its
// default action (which would end it at the first write past the limit),
// ignores the signal from its start, so such a write fails with an error that
// a save reports instead.
TEST(ProgramProcess, IgnoresTheFileSizeSignalFromItsStart) {
    QProcess program;
    program.setProgram(QStringLiteral(LUMIVAR_EXECUTABLE));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    // Runs in the child before exec. It puts SIGXFSZ back to its default and caps written file
    // size at 1024 * 1024 bytes, so only the program itself can make the signal ignored.
    program.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1024 * 1024, 1024 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    // Reads the Linux /proc status file of the child process.
    const QString status = QStringLiteral("/proc/%1/status").arg(program.processId());
    bool ignored = false;
    QElapsedTimer clock;
    clock.start();
    // Rereads the status file until the signal shows as ignored, the program stops running, or 20
    // seconds pass. waitForFinished(20) waits between reads and also notices an exit.
    while (!ignored && program.state() == QProcess::Running && clock.elapsed() < 20000) {
        QFile file(status);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.startsWith("SigIgn:")) continue;
                // mid(7) skips "SigIgn:". The rest is a hex mask in which signal n is bit n - 1.
                const qulonglong mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
                ignored = (mask & (1ULL << (SIGXFSZ - 1))) != 0;
            }
        }
        if (!ignored) program.waitForFinished(20);
    }
    // Whether the program was still running is read before kill, so an early exit on its own is
    // told apart from being killed.
    const bool wasRunning = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(10000);
    EXPECT_TRUE(wasRunning) << "the program ended by itself: " << program.readAllStandardError().toStdString();
    EXPECT_TRUE(ignored) << "the program does not ignore SIGXFSZ";
}
#endif
