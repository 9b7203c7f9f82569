// The program runs once per user: the lock file of the one-copy check, and a
// second start beside a running copy.
#include "runner/already_open_notice.h"
#include "runner/instance_lock.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using runner::InstanceLock;
using State = InstanceLock::State;

std::filesystem::path pathIn(const QTemporaryDir& dir, const QString& relative) {
  return std::filesystem::path(QFile::encodeName(dir.filePath(relative)).toStdString());
}

TEST(InstanceLock, OneHolderAtATimeAndTheLockEndsWithItsHolder) {
  QTemporaryDir dir;
  const auto file = pathIn(dir, "not/yet/there/vextoradesktop.lock");
  {
    InstanceLock first = InstanceLock::acquire(file);
    EXPECT_EQ(first.state(), State::Held) << first.reason();  // its folders are made
    EXPECT_EQ(InstanceLock::acquire(file).state(), State::HeldElsewhere);
    // Handed on, it is still held.
    InstanceLock kept = std::move(first);
    EXPECT_EQ(InstanceLock::acquire(file).state(), State::HeldElsewhere);
  }
  EXPECT_EQ(InstanceLock::acquire(file).state(), State::Held);
}

TEST(InstanceLock, AProgramStartedByTheHolderDoesNotKeepIt) {
  // A browser opened for an address outlives the program that opened it.
  QTemporaryDir dir;
  const auto file = pathIn(dir, "vextoradesktop.lock");
  QProcess child;
  {
    const InstanceLock lock = InstanceLock::acquire(file);
    ASSERT_EQ(lock.state(), State::Held);
    child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted());
  }
  EXPECT_EQ(InstanceLock::acquire(file).state(), State::Held);
  child.kill();
  child.waitForFinished();
}

void makeFile(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(InstanceLock, EveryStartTakesEachFileItCanSoThatTwoCopiesAlwaysMeet) {
  QTemporaryDir dir;
  const std::vector<std::filesystem::path> files = {pathIn(dir, "vextoradesktop/vextoradesktop.lock"),
                                                    pathIn(dir, "vextoradesktop.lock")};
  // The database's folder cannot be made (a file in its place): a first copy
  // holds the lock in the documents folder alone.
  makeFile(dir.filePath("vextoradesktop"));
  {
    const InstanceLock first = InstanceLock::acquireAll(files);
    ASSERT_EQ(first.state(), State::Held) << first.reason();
    // Once the folder can be made, a second copy finds the first at the other file.
    ASSERT_TRUE(QFile::remove(dir.filePath("vextoradesktop")));
    const InstanceLock second = InstanceLock::acquireAll(files);
    EXPECT_EQ(second.state(), State::HeldElsewhere);
  }
  // A copy that takes both holds both: a later one meets it at either.
  const InstanceLock both = InstanceLock::acquireAll(files);
  ASSERT_EQ(both.state(), State::Held) << both.reason();
  for (const auto& file : files) EXPECT_EQ(InstanceLock::acquire(file).state(), State::HeldElsewhere) << file;

  // None can hold a lock (folders in their place): the check is off, with every reason.
  ASSERT_TRUE(QDir(dir.path()).mkpath("a.lock") && QDir(dir.path()).mkpath("b.lock"));
  const InstanceLock none = InstanceLock::acquireAll({pathIn(dir, "a.lock"), pathIn(dir, "b.lock")});
  EXPECT_EQ(none.state(), State::Unavailable);
  EXPECT_NE(none.reason().find("a.lock"), std::string::npos) << none.reason();
  EXPECT_NE(none.reason().find("b.lock"), std::string::npos) << none.reason();
}

TEST(InstanceLock, ALinkOrAnythingButAFileInTheLockFilesPlaceIsNeitherFollowedNorLocked) {
  QTemporaryDir dir;
  const QString nowhere = dir.filePath("nowhere.lock");
  const QString real = dir.filePath("real.lock");
  makeFile(real);
  const QString lockFile = dir.filePath("vextoradesktop.lock");
  const std::pair<const char*, std::function<bool()>> cases[] = {
      {"a link to nothing", [&] { return QFile::link(nowhere, lockFile); }},
      {"a link to a file", [&] { return QFile::link(real, lockFile); }},
      {"a pipe", [&] { return ::mkfifo(QFile::encodeName(lockFile).constData(), 0600) == 0; }},
  };
  for (const auto& [what, make] : cases) {
    SCOPED_TRACE(what);
    QFile::remove(lockFile);
    ASSERT_TRUE(make());
    const InstanceLock lock = InstanceLock::acquire(pathIn(dir, "vextoradesktop.lock"));
    EXPECT_EQ(lock.state(), State::Unavailable);
    EXPECT_NE(lock.reason().find("vextoradesktop.lock"), std::string::npos) << lock.reason();
  }
  EXPECT_FALSE(QFileInfo::exists(nowhere));  // no file made where a link pointed
  EXPECT_EQ(InstanceLock::acquire(pathIn(dir, "real.lock")).state(), State::Held);
}

// No file descriptor is left for this process (a passing failure) until
// release(); the limit is lowered first so that using up the rest is quick.
class NoDescriptorsLeft {
 public:
  NoDescriptorsLeft() {
    EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &_previous), 0);
    rlimit limited = _previous;
    limited.rlim_cur = std::min<rlim_t>(_previous.rlim_cur, 1024);
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &limited), 0);
    for (int fd = ::dup(STDERR_FILENO); fd >= 0; fd = ::dup(STDERR_FILENO)) _taken.push_back(fd);
  }
  ~NoDescriptorsLeft() {
    release();
    ::setrlimit(RLIMIT_NOFILE, &_previous);
  }
  NoDescriptorsLeft(const NoDescriptorsLeft&) = delete;
  NoDescriptorsLeft& operator=(const NoDescriptorsLeft&) = delete;
  void release() {
    for (int fd : _taken) ::close(fd);
    _taken.clear();
  }

 private:
  rlimit _previous{};
  std::vector<int> _taken;
};

TEST(InstanceLock, APassingFailureIsTriedAgainAndWhileItLastsKeepsTheStartOut) {
  QTemporaryDir dir;
  const std::vector<std::filesystem::path> files = {pathIn(dir, "vextoradesktop/vextoradesktop.lock"),
                                                    pathIn(dir, "vextoradesktop.lock")};
  {
    // It lasts: after the last try the start cannot tell, and holds nothing.
    NoDescriptorsLeft exhausted;
    int pauses = 0;
    const InstanceLock lock = InstanceLock::acquireAll(files, 3, [&pauses] { ++pauses; });
    exhausted.release();
    EXPECT_EQ(lock.state(), State::Uncertain);
    EXPECT_EQ(pauses, 2);
    EXPECT_NE(lock.reason().find(std::strerror(EMFILE)), std::string::npos) << lock.reason();
  }
  {
    // It passes before the next try: the start holds both files.
    NoDescriptorsLeft exhausted;
    const InstanceLock lock = InstanceLock::acquireAll(files, 3, [&exhausted] { exhausted.release(); });
    exhausted.release();
    ASSERT_EQ(lock.state(), State::Held) << lock.reason();
    for (const auto& file : files) EXPECT_EQ(InstanceLock::acquire(file).state(), State::HeldElsewhere) << file;
  }
}

TEST(InstanceLock, AFolderThatCannotBeMadeTurnsTheCheckOffAndSaysWhy) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const InstanceLock lock = InstanceLock::acquire(pathIn(dir, "blocker/vextoradesktop/vextoradesktop.lock"));
  EXPECT_EQ(lock.state(), State::Unavailable);
  EXPECT_NE(lock.reason().find("blocker"), std::string::npos) << lock.reason();
}

// The account that copies of the program run under: as root, where
// permission bits stop nothing, "nobody", so that a folder or a file that
// cannot be written holds for them as it would for a user.
constexpr uid_t kNobody = 65534;
bool runsAsRoot() { return ::geteuid() == 0; }

// A home of its own for copies of the program (tests/runner/instance_probe.cpp).
class OneCopy : public ::testing::Test {
 protected:
  void start(QProcess& copy, const QString& mode) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR"}) {
      env.remove(QString::fromLatin1(name));
    }
    copy.setProcessEnvironment(env);
    if (runsAsRoot()) {
      copy.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(97);
      });
    }
    copy.start(QStringLiteral(VX_INSTANCE_PROBE), {mode});
    ASSERT_TRUE(copy.waitForStarted());
  }
  // Runs a copy to its end; its output.
  QString run(const QString& mode, int* exitCode) {
    QProcess copy;
    start(copy, mode);
    EXPECT_TRUE(copy.waitForFinished(120000));
    *exitCode = copy.exitCode();
    return QString::fromUtf8(copy.readAllStandardOutput());
  }
  // Every file below the home: when it was last written and a digest of its bytes.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> found;
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
      found[path.toStdString()] = QFileInfo(path).lastModified().toString(Qt::ISODateWithMs).toStdString() + " " +
                                  QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString();
    }
    return found;
  }
  // Hands the home and everything in it to the copies' account.
  void giveHomeToTheCopies() {
    if (!runsAsRoot()) return;
    ASSERT_EQ(::chown(QFile::encodeName(home.path()).constData(), kNobody, kNobody), 0);
    QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), kNobody, kNobody), 0);
  }
  QString documents() const { return home.filePath(QStringLiteral("Documents")); }

  // A copy started now shows the notice that the program is open and ends
  // without touching a file.
  void expectAStartToStayOut() {
    const auto before = files();
    int code = -1;
    const QString said = run(QStringLiteral("write"), &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(said.contains(QStringLiteral("notice: ") + QString::fromUtf8(runner::AlreadyOpenNotice::kMessage)))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("entered"))) << said.toStdString();
    EXPECT_EQ(files(), before) << "the copy wrote or made a file";
  }

  // A first copy holds the program open; a second one starts, shows the
  // notice and ends without touching a file; the first, started again,
  // finds its PIN lock as it left it.
  void expectASecondCopyToStayOut() {
    QProcess first;
    start(first, QStringLiteral("hold"));
    QString firstSaid;
    while (!firstSaid.contains(QStringLiteral("ready\n")) && first.waitForReadyRead(120000)) {
      firstSaid += QString::fromUtf8(first.readAllStandardOutput());
    }
    ASSERT_TRUE(firstSaid.contains(QStringLiteral("ready\n"))) << firstSaid.toStdString();
    const QString lock = firstSaid.section(QStringLiteral("stored: "), 1).section(QLatin1Char('\n'), 0, 0);
    ASSERT_NE(lock, QStringLiteral("none"));
    expectAStartToStayOut();

    first.write("quit\n");
    first.closeWriteChannel();
    ASSERT_TRUE(first.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0);

    int code = -1;
    const QString restart = run(QStringLiteral("read"), &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(restart.contains(QStringLiteral("entered"))) << restart.toStdString();
    EXPECT_TRUE(restart.contains(QStringLiteral("stored: ") + lock)) << restart.toStdString();
  }

  QTemporaryDir home;
};

TEST_F(OneCopy, ASecondStartShowsTheNoticeAndLeavesTheRunningCopysStoreAlone) {
  giveHomeToTheCopies();
  expectASecondCopyToStayOut();
  // The lock sits beside the stores it protects.
  EXPECT_TRUE(QFileInfo::exists(QDir(documents()).filePath(QStringLiteral("vextoradesktop/vextoradesktop.lock"))));
}

TEST_F(OneCopy, ADataFolderThatCannotBeWrittenKeepsTheCheckOn) {
  // The application data (the preferences' folder) cannot be written; the
  // stores in the documents folder still can, and stay one copy's.
  const QString data = home.filePath(QStringLiteral(".local/share"));
  ASSERT_TRUE(QDir().mkpath(data));
  giveHomeToTheCopies();
  ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0555), 0);
  expectASecondCopyToStayOut();
}

TEST_F(OneCopy, ALockFileThatCannotBeWrittenIsStillLocked) {
  // Left by a run under another account (as root: root's, readable by the
  // copies' account "nobody"), or made read-only: readable, not writable.
  const QString folder = QDir(documents()).filePath(QStringLiteral("vextoradesktop"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString lockFile = QDir(folder).filePath(QStringLiteral("vextoradesktop.lock"));
  QFile made(lockFile);
  ASSERT_TRUE(made.open(QIODevice::WriteOnly));
  made.close();
  giveHomeToTheCopies();
  if (runsAsRoot()) {
    ASSERT_EQ(::chown(QFile::encodeName(lockFile).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(lockFile).constData(), 0644), 0);
  } else {
    ASSERT_EQ(::chmod(QFile::encodeName(lockFile).constData(), 0444), 0);
  }
  // The other lock file cannot be made (a folder in its place): this one alone
  // keeps the second copy out, locked through a descriptor for reading.
  ASSERT_TRUE(QDir().mkpath(QDir(documents()).filePath(QStringLiteral("vextoradesktop.lock"))));
  expectASecondCopyToStayOut();
}

TEST_F(OneCopy, ADocumentsFolderThatCannotBeWrittenHoldsNoLockAndTheProgramRuns) {
  // Neither lock file can be made there, nor the stores written: nothing to
  // protect, and nothing that makes this start a second copy.
  ASSERT_TRUE(QDir().mkpath(documents()));
  giveHomeToTheCopies();
  ASSERT_EQ(::chmod(QFile::encodeName(documents()).constData(), 0555), 0);
  int code = -1;
  const QString said = run(QStringLiteral("read"), &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(said.contains(QStringLiteral("entered"))) << said.toStdString();
  EXPECT_FALSE(QFileInfo::exists(QDir(documents()).filePath(QStringLiteral("vextoradesktop.lock"))));
}

TEST_F(OneCopy, ALockFileThisAccountMayNotOpenMeansAnotherCopyRuns) {
  // Another account's copy runs over the same home (as root: root's file,
  // open to root alone, the copies run as "nobody"; else a file closed to
  // its owner too): its lock file cannot be opened even for reading.
  const QString folder = QDir(documents()).filePath(QStringLiteral("vextoradesktop"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString lockFile = QDir(folder).filePath(QStringLiteral("vextoradesktop.lock"));
  makeFile(lockFile);
  giveHomeToTheCopies();
  if (runsAsRoot()) {
    ASSERT_EQ(::chown(QFile::encodeName(lockFile).constData(), 0, 0), 0);
  }
  ASSERT_EQ(::chmod(QFile::encodeName(lockFile).constData(), runsAsRoot() ? 0600 : 0000), 0);
  expectAStartToStayOut();
  ::chmod(QFile::encodeName(lockFile).constData(), 0600);  // so that the home can be removed
}

}  // namespace
