// The program's quit, driven from outside as the user and the system drive
// it: the end signals are the same as a close of its window (the quit's
// stores run and the program ends normally), a further one during the
// program's end never cuts it short, and a close while a sale's post is on
// its way waits for the answer and stores it.
#include "backend/backend_fixture.h"
#include "db/app_database.h"
#include "fresh_home_environment.h"
#include "sync_routes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

using fakebackend::Reply;

// A copy of the program (tests/runner/quit_probe.cpp) in `home`, started with
// `arguments` and `extra` settings; its standard output is read as it comes.
class Probe {
 public:
  Probe(const QString& home, const QStringList& arguments, const QProcessEnvironment& extra = {}) {
    QProcessEnvironment env = runnertest::freshHomeEnvironment(home);
    // No back end unless one is named: nothing of this run may leave the machine.
    env.insert(QStringLiteral("VEXTORA_DEFAULT_BACKEND_HOST"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("VEXTORA_COMPANY_FALLBACK_HOST"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(extra);
    _copy.setProcessEnvironment(env);
    _copy.start(QStringLiteral(VX_QUIT_PROBE), arguments);
  }
  ~Probe() {
    if (_copy.state() == QProcess::NotRunning) return;
    _copy.kill();
    _copy.waitForFinished();
  }

  QProcess& process() { return _copy; }
  // Waits (two minutes at most) until `done` holds, reading the output meanwhile.
  bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
      if (waited.elapsed() > 120000) return false;
      if (_copy.state() == QProcess::NotRunning) {
        read();
        return done();
      }
      _copy.waitForReadyRead(50);
      read();
    }
    return true;
  }
  // Waits until the copy said `line`.
  bool waitForLine(const QString& line) {
    return waitFor([&] { return _output.contains(line + QLatin1Char('\n')); });
  }
  bool saidInLog(const QString& fragment) {
    read();
    return _errors.contains(fragment);
  }
  // The database file the copy named.
  QString databaseFile() const {
    const qsizetype at = _output.indexOf(QStringLiteral("database: "));
    if (at < 0) return {};
    return _output.mid(at + 10, _output.indexOf(QLatin1Char('\n'), at) - at - 10);
  }
  void signal(int number) { ASSERT_EQ(::kill(static_cast<pid_t>(_copy.processId()), number), 0); }
  void tell(const char* line) { _copy.write(line); }
  // Waits for the end; its status and code, with what it logged when they are not the normal ones.
  void expectsNormalEnd() {
    ASSERT_TRUE(_copy.waitForFinished(120000));
    read();
    EXPECT_EQ(_copy.exitStatus(), QProcess::NormalExit) << _errors.toStdString();
    EXPECT_EQ(_copy.exitCode(), 0) << _errors.toStdString();
  }
  const QString& output() const { return _output; }

 private:
  void read() {
    _output += QString::fromUtf8(_copy.readAllStandardOutput());
    _errors += QString::fromUtf8(_copy.readAllStandardError());
  }

  QProcess _copy;
  QString _output;
  QString _errors;
};

// The state of the closed sale 5 of "001" in `file`.
QString saleState(const QString& file) {
  db::AppDatabase database(db::Connection::file(file));
  auto& t = database.ventasp();
  const auto row = database.select(t).where(t.empresaId.eq("001") && t.id.eq(5)).getSingleOrNull();
  return row ? row->estado : QStringLiteral("none");
}

// A copy that keeps a sale's state that the disk had no room for, ended by
// `signal`.
TEST(QuitSignals, EachEndSignalIsAQuitThatStoresWhatIsKept) {
  const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    Probe copy(home.path(), {});
    ASSERT_TRUE(copy.waitForLine(QStringLiteral("ready"))) << copy.output().toStdString();
    copy.signal(c.signal);
    copy.expectsNormalEnd();
    EXPECT_EQ(saleState(copy.databaseFile()), QStringLiteral("E")) << "the state kept was not stored at the end";
  }
}

// Once the quit began, a further end signal is taken as a second close is:
// it never ends the program, neither while the event loop runs nor during
// the tear-down after it (the copy waits there, once its run returned, until
// it is told to go on).
TEST(QuitSignals, ASecondEndSignalNeverCutsTheProgramsEndShort) {
  const struct {
    const char* name;
    int second;
    bool afterTheLoop;  // else 10 ms after the first
  } cases[] = {
      {"SIGTERM 10 ms after the first", SIGTERM, false},
      {"SIGTERM after the event loop ended", SIGTERM, true},
      {"SIGHUP after the event loop ended", SIGHUP, true},
      {"SIGINT after the event loop ended", SIGINT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    QProcessEnvironment linger;
    linger.insert(QStringLiteral("VX_QUIT_PROBE_LINGER"), QStringLiteral("1"));
    Probe copy(home.path(), {}, linger);
    ASSERT_TRUE(copy.waitForLine(QStringLiteral("ready"))) << copy.output().toStdString();
    copy.signal(SIGTERM);
    if (c.afterTheLoop) {
      ASSERT_TRUE(copy.waitForLine(QStringLiteral("run ended")));
    } else {
      QThread::msleep(10);
    }
    copy.signal(c.second);
    ASSERT_TRUE(copy.waitForLine(QStringLiteral("run ended")));
    copy.tell("\n");
    copy.expectsNormalEnd();
    EXPECT_EQ(saleState(copy.databaseFile()), QStringLiteral("E"));
  }
}

// The program with a sale's post on its way (the back end holds its answer):
// a close of the window leaves it open under its cover until the answer has
// come and is stored, and the next start does not post the sale again.
TEST(ProgramQuit, ACloseWhileASalesPostIsOnItsWayWaitsForTheAnswerAndTheNextStartPostsItNoMore) {
  fakebackend::FakeBackend fake;
  ASSERT_TRUE(fake.start("127.0.0.2"));
  const fakebackend::SyncRoutes catalogue(fake);
  backendtest::HeldAnswer answer(Reply::json(backendtest::Json{{"success", true}, {"mensaje", "Venta registrada"}}));
  fake.on("POST", fakebackend::kSaleUploadPath, answer.handler());
  QTemporaryDir home;
  const QString config = home.filePath(QStringLiteral("backend.env"));
  {
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const char* key : {"BASE_URL", "BASE_URL_DESKTOP", "BASE_URL_RPT", "BASE_URL_RPT_DESKTOP"}) {
      file.write(QByteArray(key) + '=' + QByteArray::fromStdString(fake.baseUrl()) + '\n');
    }
  }
  QProcessEnvironment settings;
  settings.insert(QStringLiteral("VEXTORA_CONFIG_FILE"), config);
  const auto posts = [&] { return fake.requestsTo(fakebackend::kSaleUploadPath).size(); };

  {
    Probe copy(home.path(), {QStringLiteral("post")}, settings);
    ASSERT_TRUE(copy.waitForLine(QStringLiteral("ready"))) << copy.output().toStdString();
    ASSERT_TRUE(copy.waitFor([&] { return posts() == 1; })) << "the sale was never posted";
    copy.tell("close\n");
    ASSERT_TRUE(copy.waitForLine(QStringLiteral("cover: Terminando un envío al servidor...")))
        << "no cover while the post was on its way: " << copy.output().toStdString();
    EXPECT_EQ(copy.process().state(), QProcess::Running);
    answer.release();
    copy.expectsNormalEnd();
    EXPECT_TRUE(copy.saidInLog(
        QStringLiteral("[MyApp] Cierre del programa: el envío en camino recibió su respuesta y quedó guardado")));
    EXPECT_EQ(saleState(copy.databaseFile()), QStringLiteral("E"));
  }
  // The next start: its whole cycle, and the sale is not posted again.
  Probe copy(home.path(), {QStringLiteral("post")}, settings);
  ASSERT_TRUE(copy.waitForLine(QStringLiteral("ready"))) << copy.output().toStdString();
  ASSERT_TRUE(copy.waitFor([&] {
    return copy.saidInLog(QStringLiteral("Sincronización COMPLETA")) ||
           copy.saidInLog(QStringLiteral("Sincronización INCOMPLETA"));
  }));
  copy.tell("close\n");
  copy.expectsNormalEnd();
  EXPECT_EQ(posts(), 1u);
  EXPECT_EQ(saleState(copy.databaseFile()), QStringLiteral("E"));
}

}  // namespace
