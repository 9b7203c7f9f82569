// The program's quit, driven from outside as the user and the system drive
// it: the end signals are the same as a close of its window (the quit's
// stores run and the program ends normally), a further one during the
// program's end never cuts it short, and a close while a sale's post is on
// its way waits for the answer and stores it.
#include "backend/backend_fixture.h"
#include "db/app_database.h"
#include "fresh_home_environment.h"
#include "sync_routes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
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
  // The database file and the log file the copy named.
  QString databaseFile() const { return named(QStringLiteral("database: ")); }
  QString logFile() const { return named(QStringLiteral("log: ")); }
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
  const QString& errors() const { return _errors; }

 private:
  QString named(const QString& key) const {
    const qsizetype at = _output.indexOf(key);
    if (at < 0) return {};
    return _output.mid(at + key.size(), _output.indexOf(QLatin1Char('\n'), at) - at - key.size());
  }
  void read() {
    _output += QString::fromUtf8(_copy.readAllStandardOutput());
    _errors += QString::fromUtf8(_copy.readAllStandardError());
  }

  QProcess _copy;
  QString _output;
  QString _errors;
};

// The settings of a copy that talks to `fake`: its addresses in a settings
// file in `home`.
QProcessEnvironment settingsFor(const fakebackend::FakeBackend& fake, const QTemporaryDir& home) {
  const QString config = home.filePath(QStringLiteral("backend.env"));
  QFile file(config);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  for (const char* key : {"BASE_URL", "BASE_URL_DESKTOP", "BASE_URL_RPT", "BASE_URL_RPT_DESKTOP"}) {
    file.write(QByteArray(key) + '=' + QByteArray::fromStdString(fake.baseUrl()) + '\n');
  }
  QProcessEnvironment settings;
  settings.insert(QStringLiteral("VEXTORA_CONFIG_FILE"), config);
  return settings;
}

// The text of both log files, the older first.
QString logText(const QString& file) {
  QString text;
  for (const QString& name : {file + QStringLiteral(".1"), file}) {
    QFile f(name);
    if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
  }
  return text;
}

// Whether the log file has `text` on a line of its own after the line's date and time.
bool loggedInFile(const QString& file, const QString& text) {
  static const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [+-]\d\d:\d\d )"));
  for (const QString& line : logText(file).split(QLatin1Char('\n'))) {
    if (line.contains(text) && stamp.match(line).hasMatch()) return true;
  }
  return false;
}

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
  const QProcessEnvironment settings = settingsFor(fake, home);
  const auto posts = [&] { return fake.requestsTo(fakebackend::kSaleUploadPath).size(); };

  {
    // The log file's writer takes no line from the start on, as a disk too
    // slow for it: the quit's words reach the file only through the
    // program's end, which writes them before the run returns (Windows may
    // end a program as soon as the session's end is answered).
    QProcessEnvironment heldLog = settings;
    heldLog.insert(QStringLiteral("VX_QUIT_PROBE_HOLD_LOG"), QStringLiteral("1"));
    heldLog.insert(QStringLiteral("VX_QUIT_PROBE_LINGER"), QStringLiteral("1"));
    Probe copy(home.path(), {QStringLiteral("post")}, heldLog);
    ASSERT_TRUE(copy.waitForLine(QStringLiteral("ready"))) << copy.output().toStdString();
    ASSERT_TRUE(copy.waitFor([&] { return posts() == 1; })) << "the sale was never posted";
    copy.tell("close\n");
    ASSERT_TRUE(copy.waitForLine(QStringLiteral("cover: Terminando un envío al servidor...")))
        << "no cover while the post was on its way: " << copy.output().toStdString();
    EXPECT_EQ(copy.process().state(), QProcess::Running);
    answer.release();
    ASSERT_TRUE(copy.waitForLine(QStringLiteral("run ended")));
    const QString words =
        QStringLiteral("[MyApp] Cierre del programa: el envío en camino recibió su respuesta y quedó guardado");
    EXPECT_TRUE(copy.saidInLog(words));
    EXPECT_TRUE(loggedInFile(copy.logFile(), words)) << logText(copy.logFile()).toStdString();
    copy.tell("\n");
    copy.expectsNormalEnd();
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

// A cashier's day in the program, its log read whole: a login online with a
// password (the back end gives a session token and key), a login by PIN, a
// sale and the cycle that posts it, and the quit. Every line is in the log
// file of the data folder with its date and time, and no secret is in it.
TEST(ProgramLog, ACashiersDayIsInTheDataFoldersLogFileWithNoSecret) {
  const QString password = QStringLiteral("Clave.Secreta-7391");
  const QString pin = QStringLiteral("739204");
  const std::string token = "tok-5f0c2a9e7b1d4c36";
  const std::string key = "pkey-9d2e61b4a7f3";
  const std::string digest =
      QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex().toStdString();
  fakebackend::FakeBackend fake;
  ASSERT_TRUE(fake.start("127.0.0.2"));
  const fakebackend::SyncRoutes catalogue(fake);
  fake.on("POST", "/Seguridadweb/getLogin", [&](const fakebackend::LoggedRequest& request) {
    const backendtest::Json body = request.json();
    if (!body.is_object() || body.value("usr_pssd", "") != digest) {
      return Reply::json(backendtest::Json{{"success", false}, {"mensaje", "Usuario o clave incorrectos"}});
    }
    return Reply::json(backendtest::Json{{"success", true}, {"idToken", token}, {"pKey", key},
                                         {"usr_id", "cajero"}, {"usr_nombre", "Ana"}, {"usr_apellido", "Paz"},
                                         {"ciadefault", "001"}, {"cianomcomp", "Tienda Demo"}, {"caja", "001"}});
  });
  fake.answer("POST", "/Seguridadweb/getCompania", Reply::json(backendtest::Json{{"cia_nomext", "Tienda Demo"}}));
  fake.answer("GET", "/Cxcp01/getRegistro", Reply::json(backendtest::Json{{"par_online", "S"}}));
  fake.answer("GET", "/Cxcp25/getDatosInicio",
              Reply::json(backendtest::Json{{"success", true}, {"pvtcodigo", "001"}, {"pvtdescrip", "Caja 1"},
                                            {"vendedor", "V1"}, {"supervisor", "S1"}, {"nodocmto", 15},
                                            {"bodega", "01"}, {"impporcentaje", 15}, {"tipoprecio", "01"}}));
  QTemporaryDir home;
  QProcessEnvironment settings = settingsFor(fake, home);
  settings.insert(QStringLiteral("VX_PROBE_PASSWORD"), password);
  settings.insert(QStringLiteral("VX_PROBE_PIN"), pin);

  Probe copy(home.path(), {QStringLiteral("session")}, settings);
  ASSERT_TRUE(copy.waitForLine(QStringLiteral("ready"))) << copy.output().toStdString();
  for (const char* step : {"online login: ", "pin login: "}) {
    ASSERT_TRUE(copy.waitFor([&] { return copy.output().contains(QString::fromLatin1(step)); }));
    ASSERT_TRUE(copy.output().contains(QString::fromLatin1(step) + QStringLiteral("in\n")))
        << copy.output().toStdString() << copy.errors().toStdString();
  }
  // The quit waits for the post's answer.
  ASSERT_TRUE(copy.waitFor([&] { return fake.requestsTo(fakebackend::kSaleUploadPath).size() == 1; }))
      << "the sale was never posted";
  copy.tell("close\n");
  copy.expectsNormalEnd();

  // The file is in the data folder, beside the preferences store.
  const QString file = copy.logFile();
  EXPECT_EQ(file, QDir(home.path()).filePath(QStringLiteral(".local/share/vextoradesktop/vextoradesktop.log")));
  const QString text = logText(file);
  for (const char* line : {"[Runner] the probe's own line", "[AuthService.login]", "AuthService Login response: ",
                           "[SYNC] Iniciando sincronización", "[SYNC] Deteniendo sincronización"}) {
    EXPECT_TRUE(loggedInFile(file, QString::fromUtf8(line))) << line;
  }
  // The program's own line reached the console once, through the module's log.
  EXPECT_EQ(copy.errors().count(QStringLiteral("[Runner] the probe's own line")), 1);
  // What the stores hold of the PIN.
  QString pinDigest;
  {
    db::AppDatabase database(db::Connection::file(copy.databaseFile()));
    auto& users = database.usuarios();
    const auto user = database.select(users).where(users.login.eq("cajero")).getSingleOrNull();
    ASSERT_TRUE(user.has_value());
    pinDigest = user->pin;
  }
  const QStringList secrets{password, QString::fromStdString(digest), QString::fromStdString(token),
                            QString::fromStdString(key), pin, pinDigest};
  for (const QString& secret : secrets) {
    ASSERT_FALSE(secret.isEmpty());
    EXPECT_FALSE(text.contains(secret)) << secret.toStdString() << " is in the log:\n" << text.toStdString();
  }
}

}  // namespace
