/*
 * Runs a private CUPS daemon for the test process in a temporary folder of its own, and adds or
 * removes print queues on it. Isolate must come first: it picks the folder, points CUPS_SERVER at
 * the daemon's socket and registers a test environment that stops everything when all tests end.
 * Start then launches cupsd once and keeps a single PrivatePrintService for later calls. Stop ends
 * the process, drops the object and removes the folder together, so the file-scope globals are the
 * whole shared state.
 */
#include "printservice.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <memory>

#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fwtest {

namespace {

// Empty until Isolate runs, and Start refuses to work while it is empty.
QString g_folder;  // the service's own folder, one per process
// Pid of the running cupsd, or 0 when there is none.
pid_t g_daemon = 0;
std::unique_ptr<PrivatePrintService> g_service;

QString SocketPath() { return g_folder + QStringLiteral("/cups.sock"); }

// cupsd and lpadmin often live outside a user's PATH, so the usual system binary folders are tried
// as well.
QString Tool(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

// StartDaemon treats an accepted connection on the socket as the sign that cupsd is ready.
bool Answers() {
    const QByteArray path = QFile::encodeName(SocketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-filled, so the path must leave at least one byte for the terminating
    // zero.
    if (static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

void Stop() {
    if (g_daemon > 0) {
        ::kill(g_daemon, SIGTERM);
        int status = 0;
        // Gives cupsd up to 100 × 50 ms = 5 seconds to end on SIGTERM. After that it is killed and
        // reaped with a blocking wait.
        for (int i = 0; i < 100 && ::waitpid(g_daemon, &status, WNOHANG) == 0; ++i) QThread::msleep(50);
        if (::waitpid(g_daemon, &status, WNOHANG) == 0) {
            ::kill(g_daemon, SIGKILL);
            ::waitpid(g_daemon, &status, 0);
        }
        g_daemon = 0;
    }
    g_service.reset();
    // This also deletes the spooled job files.
    if (!g_folder.isEmpty()) QDir(g_folder).removeRecursively();
}

class StopAtEnd : public ::testing::Environment {
public:
    void TearDown() override { Stop(); }
};

bool WriteFile(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) == text.toUtf8().size();
}

bool RunTool(const QString& name, const QStringList& arguments, QString* error) {
    const QString tool = Tool(name);
    if (tool.isEmpty()) {
        if (error) *error = name + QStringLiteral(" is not installed");
        return false;
    }
    QProcess p;
    // Merged channels let the failure message carry what the tool wrote to standard error.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error) *error = name + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll()).trimmed();
        return false;
    }
    return true;
}

QString StartDaemon() {
    // Each check returns a reason for the caller to report. An empty string means the daemon
    // answers.
    if (::geteuid() != 0) return QStringLiteral("starting a private cupsd needs root here");
    const QString cupsd = Tool(QStringLiteral("cupsd"));
    if (cupsd.isEmpty()) return QStringLiteral("cupsd is not installed (package cups-daemon)");
    if (Tool(QStringLiteral("lpadmin")).isEmpty())
        return QStringLiteral("lpadmin is not installed (package cups-client)");
    if (::getpwnam("lp") == nullptr) return QStringLiteral("there is no user lp for cupsd's filters");

    // Clears any folder left by an earlier run under the same pid.
    QDir(g_folder).removeRecursively();
    for (const char* sub : {"", "/spool", "/cache", "/state", "/tmp", "/log", "/ppd", "/ssl"}) {
        const QString path = g_folder + QLatin1String(sub);
        if (!QDir().mkpath(path)) return QStringLiteral("cannot make %1").arg(path);
        // Mode 0755, so the lp user that cupsd's filters run as can enter every folder.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
    }
    const QString conf = g_folder + QStringLiteral("/cupsd.conf");
    const QString files = g_folder + QStringLiteral("/cups-files.conf");
    // cupsd listens on the socket in the folder. PreserveJobFiles keeps printed jobs in the spool
    // folder, and FileDevice permits the file: device that AddQueue uses.
    const bool written =
        WriteFile(conf, QStringLiteral("Listen %1\n"
                                       "LogLevel warn\n"
                                       "WebInterface No\n"
                                       "Browsing Off\n"
                                       "PreserveJobFiles Yes\n"
                                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                       "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                       "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                            .arg(SocketPath())) &&
        WriteFile(files, QStringLiteral("FileDevice Yes\n"
                                        "ServerRoot %1\n"
                                        "RequestRoot %1/spool\n"
                                        "CacheDir %1/cache\n"
                                        "StateDir %1/state\n"
                                        "TempDir %1/tmp\n"
                                        "ErrorLog %1/log/error_log\n"
                                        "AccessLog %1/log/access_log\n"
                                        "PageLog %1/log/page_log\n"
                                        "User lp\n"
                                        "Group lp\n"
                                        "SystemGroup root\n")
                             .arg(g_folder));
    if (!written) return QStringLiteral("cannot write the configuration in %1").arg(g_folder);

    // Everything the child needs is made before fork: after it, only calls
    // that are safe there.
    const QByteArray program = QFile::encodeName(cupsd);
    const QByteArray confArg = QFile::encodeName(conf);
    const QByteArray filesArg = QFile::encodeName(files);
    std::vector<char*> argv{const_cast<char*>(program.constData()),
                            const_cast<char*>("-f"),
                            const_cast<char*>("-c"),
                            const_cast<char*>(confArg.constData()),
                            const_cast<char*>("-s"),
                            const_cast<char*>(filesArg.constData()),
                            nullptr};
    // Taken before fork so the child can tell whether the test process is still its parent.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return QStringLiteral("fork failed");
    if (pid == 0) {
        // The daemon goes with the test process, also when that one crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, the child was already reparented and would
        // never get the signal, so it exits.
        if (::getppid() != parent) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    g_daemon = pid;
    // Polls for up to 200 × 50 ms = 10 seconds. A child that has already exited is reaped, and its
    // trimmed error log becomes the reason.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            g_daemon = 0;
            QFile log(g_folder + QStringLiteral("/log/error_log"));
            const QString text =
                log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()).trimmed() : QString();
            return QStringLiteral("cupsd ended at once: %1").arg(text);
        }
        if (Answers()) return QString();
        QThread::msleep(50);
    }
    // Also removes the folder, so a later Start begins from an empty one.
    Stop();
    return QStringLiteral("cupsd did not answer on %1 within 10 seconds").arg(SocketPath());
}

}  // namespace

void PrivatePrintService::Isolate() {
    if (!g_folder.isEmpty()) return;
    // For example, pid 4242 gives lumivar-print-4242 under the temporary directory, so parallel
    // test processes each get their own daemon.
    g_folder = QDir::tempPath() + QStringLiteral("/lumivar-print-%1").arg(::getpid());
    qputenv("CUPS_SERVER", QFile::encodeName(SocketPath()));
    ::testing::AddGlobalTestEnvironment(new StopAtEnd);
}

PrivatePrintService* PrivatePrintService::Start(QString* reason) {
    // Later calls return the same service without starting another daemon.
    if (g_service) return g_service.get();
    if (g_folder.isEmpty()) {
        if (reason) *reason = QStringLiteral("the print system of this process was not isolated");
        return nullptr;
    }
    const QString failure = StartDaemon();
    if (!failure.isEmpty()) {
        if (reason) *reason = failure;
        return nullptr;
    }
    // Created only after the daemon has answered.
    g_service.reset(new PrivatePrintService);
    return g_service.get();
}

bool PrivatePrintService::Running() { return g_service != nullptr; }

bool PrivatePrintService::AddQueue(const QString& name, bool acceptsJobs, QString* error) {
    // -E enables the queue and lets it accept jobs, and output to file:/dev/null is discarded.
    // With acceptsJobs false, cupsreject then makes the queue refuse jobs.
    if (!RunTool(
            QStringLiteral("lpadmin"),
            {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("file:/dev/null")},
            error)) {
        return false;
    }
    return acceptsJobs || RunTool(QStringLiteral("cupsreject"), {name}, error);
}

bool PrivatePrintService::RemoveQueue(const QString& name, QString* error) {
    return RunTool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name}, error);
}

// Where the kept job files of printed jobs are left.
QString PrivatePrintService::SpoolFolder() const { return g_folder + QStringLiteral("/spool"); }

}  // namespace fwtest
