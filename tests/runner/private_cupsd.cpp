/*
 * Runs a real cupsd against a configuration, spool and socket that all lie in one temporary
 * folder. `start()` writes the configuration and the capture backend, launches the scheduler and
 * returns once its socket accepts a connection. After that `addQueue()` goes through `admin()`,
 * which points the command line tools at the same socket. A job's bytes then reach the file that
 * the queue's device URI names, where a test can read them. The steps that can fail leave their
 * reason in `_failure`.
 */
#include "private_cupsd.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace testsupport {

namespace {

// Limits three separate waits: for the process to start, for its socket to answer and for each
// administration command. `start()` can therefore take about 20 seconds before it gives up.
constexpr int kStartTimeoutMs = 10000;

// True when something listens on the Unix socket at `path`.
bool acceptsConnections(const QByteArray& path) {
  sockaddr_un address{};
  // The path must leave room for the closing zero byte, which the zeroed structure supplies. Where
  // `sun_path` holds 108 bytes, a path of 107 passes and one of 108 is refused.
  if (path.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  // The socket file may be absent, or present with nobody listening; connecting fails in both
  // cases, so only a live listener counts.
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return connected;
}

// Searches these folders instead of PATH, since an ordinary user's PATH may lack the sbin folders
// where cupsd usually lives. The result is empty when the tool is not found.
QString findTool(const QString& name) {
  return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                               QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

// The backend: called without arguments it lists its device; with a job it
// appends the job's bytes (the file in $6, or standard input) to the file its
// device URI names, and the job's title ($3) to "<file>.titles".
constexpr const char* kCaptureBackend = R"(#!/bin/sh
[ $# -eq 0 ] && { echo 'direct capture "Unknown" "Capture"'; exit 0; }
out=${DEVICE_URI#capture:}
printf '%s\n' "$3" >> "$out.titles"
if [ -n "$6" ]; then cat "$6" >> "$out"; else cat >> "$out"; fi
)";

}  // namespace

PrivateCupsd::PrivateCupsd() { _dir.setAutoRemove(true); }

// Stops the scheduler while its folder still exists: members are destroyed after this body, and
// `_dir` goes last because it is declared first. Five seconds are allowed for an orderly end
// before the process is killed.
PrivateCupsd::~PrivateCupsd() {
  if (_cupsd.state() != QProcess::NotRunning) {
    _cupsd.terminate();
    if (!_cupsd.waitForFinished(5000)) _cupsd.kill();
    _cupsd.waitForFinished(2000);
  }
}

// An absolute path works as a server name because libcups takes a name that starts with a slash as
// a Unix socket.
QString PrivateCupsd::server() const { return _dir.filePath(QStringLiteral("cups.sock")); }

QString PrivateCupsd::capturePath(const QString& name) const {
  return _dir.filePath(QStringLiteral("out/") + name);
}

QString PrivateCupsd::titlesPath(const QString& name) const { return capturePath(name) + QStringLiteral(".titles"); }

// A short write counts as a failure. Files end up as 0644, or 0755 when executable, so group and
// others never get write access.
bool PrivateCupsd::writeFile(const QString& path, const QByteArray& content, bool executable) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return false;
  QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
  if (executable) permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
  return file.setPermissions(permissions);
}

bool PrivateCupsd::start() {
  const QString cupsd = findTool(QStringLiteral("cupsd"));
  if (cupsd.isEmpty() || findTool(QStringLiteral("lpadmin")).isEmpty()) {
    _failure = QStringLiteral("cupsd or lpadmin is not installed (scripts/setup.sh installs cups-daemon and cups-client)");
    return false;
  }
  if (!_dir.isValid()) {
    _failure = QStringLiteral("no temporary folder");
    return false;
  }
  const QDir root(_dir.path());
  // When the scheduler runs as root, it runs the backend as its own user, who
  // must reach the folder and write the captures.
  QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                         QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  for (const char* sub : {"spool/tmp", "cache", "state", "log", "out", "bin/backend"}) root.mkpath(sub);
  QFile::setPermissions(root.filePath("out"), QFile::Permissions(0x7777));
  const QString libDaemon = QStringLiteral("/usr/lib/cups/daemon");
  // ServerBin points at this folder's own bin, so the system's helper programs have to be linked
  // into it.
  QFile::link(libDaemon, root.filePath("bin/daemon"));  // cups-exec runs the backends

  const QByteArray path = root.path().toUtf8();
  const QByteArray cupsdConf = "Listen " + server().toUtf8() +
                               "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n";
  const QByteArray filesConf = "ServerRoot " + path + "\nServerBin " + path + "/bin\nRequestRoot " + path +
                               "/spool\nTempDir " + path + "/spool/tmp\nCacheDir " + path + "/cache\nStateDir " +
                               path + "/state\nErrorLog " + path + "/log/error_log\nAccessLog " + path +
                               "/log/access_log\nPageLog " + path + "/log/page_log\n";
  if (!writeFile(root.filePath("cupsd.conf"), cupsdConf) || !writeFile(root.filePath("cups-files.conf"), filesConf) ||
      !writeFile(root.filePath("bin/backend/capture"), kCaptureBackend, true)) {
    _failure = QStringLiteral("cannot write the scheduler's configuration");
    return false;
  }

  _cupsd.setProcessChannelMode(QProcess::MergedChannels);
  // `-f` keeps cupsd in the foreground. Otherwise it would detach, and `_cupsd` would no longer
  // stand for the running scheduler.
  _cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root.filePath("cupsd.conf"), QStringLiteral("-s"),
                       root.filePath("cups-files.conf")});
  if (!_cupsd.waitForStarted(kStartTimeoutMs)) {
    _failure = QStringLiteral("cupsd does not start: ") + _cupsd.errorString();
    return false;
  }
  QElapsedTimer waited;
  waited.start();
  const QByteArray socket = server().toUtf8();
  // A started process is not yet a listening one, so the socket is tried every 50 ms.
  while (waited.elapsed() < kStartTimeoutMs && _cupsd.state() == QProcess::Running) {
    if (acceptsConnections(socket)) return true;
    QThread::msleep(50);
  }
  QFile log(root.filePath("log/error_log"));
  log.open(QIODevice::ReadOnly);
  _failure = QStringLiteral("cupsd does not answer on its socket: ") + QString::fromUtf8(_cupsd.readAll()) +
             QString::fromUtf8(log.readAll().right(2000));
  return false;
}

// CUPS_SERVER is set only in the child's environment, so the test process keeps its own. A missing
// tool, a timeout and a non-zero exit code all give false, with the command's merged output in
// `_failure`.
bool PrivateCupsd::admin(const QString& program, const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("CUPS_SERVER"), server());
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(findTool(program), arguments);
  if (!process.waitForFinished(kStartTimeoutMs) || process.exitCode() != 0) {
    _failure = program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAll());
    return false;
  }
  return true;
}

bool PrivateCupsd::addQueue(const QString& name) {
  // `-E` must follow `-p`: there it enables the queue and lets it accept jobs, while before it the
  // option asks for encryption. For a queue "a", the URI is "capture:" plus the path of out/a. The
  // scheme picks the backend, which strips it to get the file.
  return admin(QStringLiteral("lpadmin"),
               {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                QStringLiteral("capture:") + capturePath(name)});
}

}  // namespace testsupport
