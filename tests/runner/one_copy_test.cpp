// The program runs once per user: the lock file of the one-copy check, and a
// second start beside a running copy.
#include "no_lock_service.h"
#include "fresh_home_environment.h"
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
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <cstdio>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

  // None can hold a lock (their folders cannot be made: files in their
  // places): the check is off, with every reason.
  makeFile(dir.filePath("blocker-a"));
  makeFile(dir.filePath("blocker-b"));
  const InstanceLock none =
      InstanceLock::acquireAll({pathIn(dir, "blocker-a/vextoradesktop.lock"), pathIn(dir, "blocker-b/vextoradesktop.lock")});
  EXPECT_EQ(none.state(), State::Unavailable);
  EXPECT_NE(none.reason().find("blocker-a"), std::string::npos) << none.reason();
  EXPECT_NE(none.reason().find("blocker-b"), std::string::npos) << none.reason();
}

// A Unix socket bound at `path`; true when made.
bool makeSocket(const QString& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  if (name.size() >= static_cast<int>(sizeof(address.sun_path))) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  std::memcpy(address.sun_path, name.constData(), name.size());
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return bound;
}

// Something other than a file in a lock file's place, in a folder that could
// hold the file: a copy that started before it was put there (or after it is
// gone) holds the file there, so it is in the way, named for the user, and
// never followed.
TEST(InstanceLock, AnythingButAFileInTheLockFilesPlaceIsInTheWayNamedAndNeverFollowed) {
  using Kind = InstanceLock::Obstacle::Kind;
  QTemporaryDir dir;
  const QString nowhere = dir.filePath("nowhere.lock");
  const QString real = dir.filePath("real.lock");
  makeFile(real);
  const QString lockFile = dir.filePath("vextoradesktop.lock");
  const auto place = pathIn(dir, "vextoradesktop.lock");
  const struct {
    const char* what;
    Kind kind;
    std::function<bool()> make;
  } cases[] = {
      {"a link to nothing", Kind::Link, [&] { return QFile::link(nowhere, lockFile); }},
      {"a link to a file", Kind::Link, [&] { return QFile::link(real, lockFile); }},
      {"a link to a folder", Kind::Link, [&] { return QFile::link(dir.path(), lockFile); }},
      {"a folder", Kind::Folder, [&] { return QDir().mkdir(lockFile); }},
      {"a pipe", Kind::Special, [&] { return ::mkfifo(QFile::encodeName(lockFile).constData(), 0600) == 0; }},
      {"a socket", Kind::Special, [&] { return makeSocket(lockFile); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::remove(QFile::encodeName(lockFile).constData());
    ASSERT_TRUE(c.make());
    const InstanceLock lock = InstanceLock::acquire(place);
    EXPECT_EQ(lock.state(), State::Uncertain) << lock.reason();
    EXPECT_EQ(lock.obstacles(), (std::vector<InstanceLock::Obstacle>{{c.kind, place}}));
    EXPECT_NE(lock.reason().find("vextoradesktop.lock"), std::string::npos) << lock.reason();
  }
  EXPECT_FALSE(QFileInfo::exists(nowhere));  // no file made where a link pointed
  EXPECT_EQ(InstanceLock::acquire(pathIn(dir, "real.lock")).state(), State::Held);
}

TEST(InstanceLock, WhatOnlyAPersonClearsIsNotTriedAgainAndARunningCopyIsStillFound) {
  using Kind = InstanceLock::Obstacle::Kind;
  QTemporaryDir dir;
  const std::vector<std::filesystem::path> files = {pathIn(dir, "vextoradesktop/vextoradesktop.lock"),
                                                    pathIn(dir, "vextoradesktop.lock")};
  ASSERT_TRUE(QDir(dir.path()).mkpath("vextoradesktop"));
  for (const auto& file : files) ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), QString::fromStdString(file.string())));
  // Links at both places: both named at once, with no pause.
  int pauses = 0;
  const InstanceLock both = InstanceLock::acquireAll(files, 5, [&pauses] { ++pauses; });
  EXPECT_EQ(both.state(), State::Uncertain);
  EXPECT_EQ(both.obstacles(), (std::vector<InstanceLock::Obstacle>{{Kind::Link, files[0]}, {Kind::Link, files[1]}}));
  EXPECT_EQ(pauses, 0);

  // One of them cleared: a start that cannot tell keeps nothing it took.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(files[0].string())));
  EXPECT_EQ(InstanceLock::acquireAll(files).state(), State::Uncertain);
  // A running copy holds that one: a later start is a second copy, whatever
  // stands at the other place.
  const InstanceLock running = InstanceLock::acquire(files[0]);
  ASSERT_EQ(running.state(), State::Held) << running.reason();
  EXPECT_EQ(InstanceLock::acquireAll(files).state(), State::HeldElsewhere);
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

// acquireAll(files, 3 tries) where every lock fails with `error`, in a thread
// of its own (the refusal stays with that thread); none when the refusal
// cannot be made. `pauses` counts the pauses between tries.
std::optional<InstanceLock> acquireAllRefused(int error, const std::vector<std::filesystem::path>& files, int& pauses) {
  std::optional<InstanceLock> lock;
  std::thread([&] {
    if (runnertest::refuseEveryLock(error)) lock.emplace(InstanceLock::acquireAll(files, 3, [&pauses] { ++pauses; }));
  }).join();
  return lock;
}

TEST(InstanceLock, ANetworkFolderThatGrantsNoLockIsTriedAgainAndNamed) {
  if (!runnertest::canRefuseLocks()) GTEST_SKIP() << "no lock refusal made for this machine";
  using Kind = InstanceLock::Obstacle::Kind;
  QTemporaryDir dir;
  const std::vector<std::filesystem::path> files = {pathIn(dir, "vextoradesktop/vextoradesktop.lock"),
                                                    pathIn(dir, "vextoradesktop.lock")};
  int pauses = 0;
  const std::optional<InstanceLock> lock = acquireAllRefused(ENOLCK, files, pauses);
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->state(), State::Uncertain) << lock->reason();
  EXPECT_EQ(pauses, 2);  // it may come back
  EXPECT_EQ(lock->obstacles(),
            (std::vector<InstanceLock::Obstacle>{{Kind::NoLocks, files[0]}, {Kind::NoLocks, files[1]}}));
  EXPECT_NE(lock->reason().find(std::strerror(ENOLCK)), std::string::npos) << lock->reason();
  // This thread still gets its locks.
  EXPECT_EQ(InstanceLock::acquireAll(files).state(), State::Held);
}

TEST(InstanceLock, AFileSystemWithoutLocksLeavesTheStartUnguardedAndNamesItsFiles) {
  if (!runnertest::canRefuseLocks()) GTEST_SKIP() << "no lock refusal made for this machine";
  using Kind = InstanceLock::Obstacle::Kind;
  QTemporaryDir dir;
  const std::vector<std::filesystem::path> files = {pathIn(dir, "vextoradesktop/vextoradesktop.lock"),
                                                    pathIn(dir, "vextoradesktop.lock")};
  makeFile(dir.filePath("blocker"));
  const std::filesystem::path unmade = pathIn(dir, "blocker/vextoradesktop.lock");
  const struct {
    int error;
    std::vector<std::filesystem::path> files;
    std::vector<InstanceLock::Obstacle> lockless;
  } cases[] = {
      {EOPNOTSUPP, files, {{Kind::Lockless, files[0]}, {Kind::Lockless, files[1]}}},
      {ENOSYS, files, {{Kind::Lockless, files[0]}, {Kind::Lockless, files[1]}}},
      {EINVAL, files, {{Kind::Lockless, files[0]}, {Kind::Lockless, files[1]}}},
      // The other file's folder cannot be made: the stores beside this one
      // can still be written.
      {EOPNOTSUPP, {unmade, files[1]}, {{Kind::Lockless, files[1]}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    int pauses = 0;
    const std::optional<InstanceLock> lock = acquireAllRefused(c.error, c.files, pauses);
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->state(), State::Unguarded) << lock->reason();
    EXPECT_EQ(lock->obstacles(), c.lockless);
    EXPECT_EQ(pauses, 0);  // no try brings locks to such a file system
    EXPECT_NE(lock->reason().find(std::strerror(c.error)), std::string::npos) << lock->reason();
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
    QProcessEnvironment env = runnertest::freshHomeEnvironment(home.path());
    if (!noticeButton.isEmpty()) env.insert(QStringLiteral("VX_PROBE_NOTICE_BUTTON"), noticeButton);
    copy.setProcessEnvironment(env);
    copy.setChildProcessModifier([asRoot = runsAsRoot(), refuseLocks = refuseLocks] {
      if (asRoot && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(97);
      if (refuseLocks != 0 && !runnertest::refuseEveryLock(refuseLocks)) ::_exit(96);
    });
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
  // The database's folder, made if missing.
  QString databaseFolder() const {
    const QString folder = QDir(documents()).filePath(QStringLiteral("vextoradesktop"));
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder;
  }
  // The places of the two lock files (in the database's folder, made here,
  // and in the documents folder).
  QStringList lockPlaces() const {
    return {QDir(databaseFolder()).filePath(QStringLiteral("vextoradesktop.lock")),
            QDir(documents()).filePath(QStringLiteral("vextoradesktop.lock"))};
  }

  // A copy started now shows the notice with `message` (and each of `found`
  // in what it says further) and ends with `exitCode`, without touching a
  // file. What it said.
  QString expectAStartToStayOut(const char* message = runner::AlreadyOpenNotice::kMessage, int exitCode = 0,
                                const QStringList& found = {}) {
    const auto before = files();
    int code = -1;
    const QString said = run(QStringLiteral("write"), &code);
    EXPECT_EQ(code, exitCode);
    EXPECT_TRUE(said.contains(QStringLiteral("notice: ") + QString::fromUtf8(message))) << said.toStdString();
    const QString detail = said.section(QStringLiteral("detail: "), 1).section(QLatin1Char('\n'), 0, 0);
    for (const QString& part : found) EXPECT_TRUE(detail.contains(part)) << part.toStdString() << " in: " << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("entered"))) << said.toStdString();
    EXPECT_EQ(files(), before) << "the copy wrote or made a file";
    return said;
  }

  // A copy started now cannot tell whether another runs: it says so, with
  // what it found (each of `found`), ends with 1 and touches no file.
  QString expectAStartToStayOutSaying(const QStringList& found) {
    return expectAStartToStayOut(runner::AlreadyOpenNotice::kCannotTellMessage, 1, found);
  }

  // A copy started now runs.
  void expectAStartToRun() {
    int code = -1;
    const QString said = run(QStringLiteral("read"), &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(said.contains(QStringLiteral("entered"))) << said.toStdString();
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
  int refuseLocks = 0;  // copies started from now on get this error for every lock (0: none)
  QString noticeButton;  // the button copies started from now on press in a notice (none: its default)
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
  // Both are so: each is locked through a descriptor for reading.
  const QStringList lockFiles = lockPlaces();
  for (const QString& lockFile : lockFiles) makeFile(lockFile);
  giveHomeToTheCopies();
  for (const QString& lockFile : lockFiles) {
    if (runsAsRoot()) {
      ASSERT_EQ(::chown(QFile::encodeName(lockFile).constData(), 0, 0), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(lockFile).constData(), 0644), 0);
    } else {
      ASSERT_EQ(::chmod(QFile::encodeName(lockFile).constData(), 0444), 0);
    }
  }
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

TEST_F(OneCopy, ALockFileThisAccountMayNotOpenIsNamedForRemovalNotTakenForAWindow) {
  // Left by a run under another account over the same home (as root: root's
  // file, open to root alone, the copies run as "nobody"; else a file closed
  // to its owner too): whether that account's copy runs cannot be seen, and
  // no window of it can be brought forward.
  const QStringList places = lockPlaces();
  const QString lockFile = places[0];
  makeFile(lockFile);
  makeFile(places[1]);  // free, and made already
  giveHomeToTheCopies();
  if (runsAsRoot()) {
    ASSERT_EQ(::chown(QFile::encodeName(lockFile).constData(), 0, 0), 0);
  }
  ASSERT_EQ(::chmod(QFile::encodeName(lockFile).constData(), runsAsRoot() ? 0600 : 0000), 0);
  expectAStartToStayOutSaying({lockFile, QStringLiteral("otra cuenta")});
  // Removed as the notice says, the program starts.
  ASSERT_TRUE(QFile::remove(lockFile));
  expectAStartToRun();
}

TEST_F(OneCopy, ALockFileThisAccountMayNeitherOpenNorRemoveIsLeftToWhoeverAdministersTheComputer) {
  // Another account's file, as in the test above, in a folder where this
  // account may not remove it: one it may not change, or a shared one with
  // the sticky bit, which leaves each file to its owner and the folder's.
  // Root's files and folders (the copies run as "nobody"); else a folder and
  // a file closed to their owner.
  const auto root = [](const QString& path) {
    return !runsAsRoot() || ::chown(QFile::encodeName(path).constData(), 0, 0) == 0;
  };
  const auto mode = [](const QString& path, mode_t bits) { return ::chmod(QFile::encodeName(path).constData(), bits) == 0; };
  const char* const remove = "otra cuenta, borre este archivo";
  const char* const administrator = "pida a quien administra el equipo";
  const struct {
    const char* what;
    bool asRootOnly;
    std::function<bool(const QString& folder, const QString& file)> make;
    const char* said;
  } cases[] = {
      {"a folder it may not change", false,
       [&](const QString& folder, const QString& file) {
         return root(folder) && root(file) && mode(file, runsAsRoot() ? 0600 : 0000) && mode(folder, 0555);
       },
       administrator},
      {"a shared folder: another's file", true,
       [&](const QString& folder, const QString& file) {
         return root(folder) && root(file) && mode(file, 0600) && mode(folder, 01777);
       },
       administrator},
      {"a shared folder of its own: another's file", true,
       [&](const QString& folder, const QString& file) { return root(file) && mode(file, 0600) && mode(folder, 01777); },
       remove},
      {"a shared folder: its own file", true,
       [&](const QString& folder, const QString& file) { return root(folder) && mode(file, 0000) && mode(folder, 01777); },
       remove},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asRootOnly && !runsAsRoot()) continue;
    const QStringList places = lockPlaces();
    const QString folder = QFileInfo(places[0]).path();
    for (const QString& place : places) makeFile(place);
    giveHomeToTheCopies();
    ASSERT_TRUE(c.make(folder, places[0]));
    const QString said = expectAStartToStayOutSaying({places[0], QStringLiteral("otra cuenta"), QString::fromUtf8(c.said)});
    const char* const other = c.said == remove ? administrator : remove;
    EXPECT_FALSE(said.contains(QString::fromUtf8(other))) << said.toStdString();
    ASSERT_TRUE(mode(folder, 0755));
    ASSERT_TRUE(QFile::remove(places[0]));
  }
}

// The user chooses: to go on (the default), or to close, which ends the
// start with 0 before its window shows, having touched no file.
TEST_F(OneCopy, AStartOnAFileSystemWithoutLocksSaysOnceThatASecondCopyWouldNotBeStoppedAndGoesOnOrClosesAsChosen) {
  if (!runnertest::canRefuseLocks()) GTEST_SKIP() << "no lock refusal made for this machine";
  const struct {
    const char* choice;
    const char* button;  // none: Enter, the default
    bool runs;
  } cases[] = {
      {"go on by default", "", true},
      {"go on", "alreadyOpenGoOn", true},
      {"close", "alreadyOpenClose", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    giveHomeToTheCopies();
    refuseLocks = EOPNOTSUPP;
    noticeButton = QString::fromLatin1(c.button);
    const auto before = files();
    int code = -1;
    const QString said = run(QStringLiteral("read"), &code);
    EXPECT_EQ(code, 0);
    // Both lock files' folders lack locks: one notice names both.
    EXPECT_EQ(said.count(QStringLiteral("notice: ")), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("notice: ") + QString::fromUtf8(runner::AlreadyOpenNotice::kUnguardedMessage)))
        << said.toStdString();
    const QString detail = said.section(QStringLiteral("detail: "), 1).section(QLatin1Char('\n'), 0, 0);
    for (const QString& folder : {databaseFolder(), documents()}) {
      EXPECT_TRUE(detail.contains(QStringLiteral(" | ") + folder + QStringLiteral(" | "))) << said.toStdString();
    }
    EXPECT_TRUE(said.contains(QStringLiteral("buttons: Cerrar | Abrir de todos modos\n"))) << said.toStdString();
    EXPECT_EQ(said.contains(QStringLiteral("entered")), c.runs) << said.toStdString();
    if (!c.runs) {
      EXPECT_EQ(files(), before) << "the copy wrote or made a file";
    }
  }
}

TEST_F(OneCopy, SomethingButAFileAtBothLockFilesPlacesKeepsEveryStartOutUntilItIsRemoved) {
  // The folders could hold the lock files: another copy may hold one there,
  // started before this was put in its place.
  const QStringList places = lockPlaces();
  const QString elsewhere = home.filePath(QStringLiteral("elsewhere.lock"));
  const std::pair<const char*, std::function<bool(const QString&)>> cases[] = {
      {"enlace", [&](const QString& place) { return QFile::link(elsewhere, place); }},
      {"carpeta", [](const QString& place) { return QDir().mkdir(place); }},
      {"no es un archivo", [](const QString& place) { return ::mkfifo(QFile::encodeName(place).constData(), 0600) == 0; }},
  };
  for (const auto& [what, make] : cases) {
    SCOPED_TRACE(what);
    for (const QString& place : places) ASSERT_TRUE(make(place));
    giveHomeToTheCopies();
    expectAStartToStayOutSaying({QString::fromUtf8(what), places[0], places[1]});
    EXPECT_FALSE(QFileInfo::exists(elsewhere));  // a link is not followed
    for (const QString& place : places) ASSERT_EQ(::remove(QFile::encodeName(place).constData()), 0);
  }
  expectAStartToRun();
}

TEST_F(OneCopy, SomethingButAFileInFoldersThatCannotBeWrittenLeavesTheCheckOff) {
  // No lock file can be made there, nor a store written: nothing to protect.
  const QString elsewhere = home.filePath(QStringLiteral("elsewhere.lock"));
  for (const QString& place : lockPlaces()) ASSERT_TRUE(QFile::link(elsewhere, place));
  giveHomeToTheCopies();
  const QString folder = databaseFolder();
  for (const QString& closed : {folder, documents()}) ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0555), 0);
  expectAStartToRun();
  EXPECT_FALSE(QFileInfo::exists(elsewhere));
  for (const QString& closed : {folder, documents()}) ::chmod(QFile::encodeName(closed).constData(), 0755);
}

TEST_F(OneCopy, AFolderThisAccountCannotLookIntoIsNotTakenForAnEmptyOne) {
  // Another account's copy runs over the same documents folder and holds its
  // lock file in the database's folder, which is closed to this account (as
  // root: root's folder and copy, the copies run as "nobody"; else a folder
  // closed to its owner too). The other lock file is free.
  const QString folder = databaseFolder();
  makeFile(lockPlaces()[1]);
  giveHomeToTheCopies();
  if (runsAsRoot()) {
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, 0), 0);
  }
  const InstanceLock otherAccountsCopy =
      InstanceLock::acquire(std::filesystem::path(QFile::encodeName(folder).toStdString()) / "vextoradesktop.lock");
  ASSERT_EQ(otherAccountsCopy.state(), State::Held) << otherAccountsCopy.reason();
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), runsAsRoot() ? 0700 : 0000), 0);
  expectAStartToStayOutSaying({folder});
  // Closed one step up, at the documents folder itself: that is named.
  if (runsAsRoot()) {
    ASSERT_EQ(::chown(QFile::encodeName(documents()).constData(), 0, 0), 0);
  }
  ASSERT_EQ(::chmod(QFile::encodeName(documents()).constData(), runsAsRoot() ? 0700 : 0000), 0);
  const QString said = expectAStartToStayOutSaying({documents()});
  EXPECT_FALSE(said.contains(folder)) << said.toStdString();
  for (const QString& closed : {documents(), folder}) ::chmod(QFile::encodeName(closed).constData(), 0700);  // so that the home can be removed
}

TEST_F(OneCopy, ANetworkHomeWhoseLockServiceDoesNotAnswerIsSaidAsSuch) {
  if (!runnertest::canRefuseLocks()) GTEST_SKIP() << "no lock refusal made for this machine";
  // The lock files are there already: the start makes no file.
  for (const QString& place : lockPlaces()) makeFile(place);
  giveHomeToTheCopies();
  refuseLocks = ENOLCK;
  const QString said = expectAStartToStayOutSaying({QStringLiteral("en la red"), documents()});
  EXPECT_FALSE(said.contains(QString::fromUtf8(runner::AlreadyOpenNotice::kCannotTellDetail))) << said.toStdString();
}

}  // namespace
