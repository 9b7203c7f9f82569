/*
 * Drives `runner::runProgram` from start to exit inside the test process, with a lambda in place
 * of the application module. The lambda receives the window and a `ready` callback, and usually
 * queues a step that calls `ready` and closes the window, which ends the run and hands back the
 * exit code. Screen scaling and Qt's own options are checked in a separate probe process, whose
 * output lines are compared. The channel registry outlives each run, so the tests that use the
 * printers channel first remove any handler left there. The last test builds the notice directly
 * and checks its texts.
 */
#include "hung_print_system.h"

#include "platform/channels/channel_registry.h"
#include "runner/already_open_notice.h"
#include "runner/program.h"
#include "runner/printers/printers_channel.h"
#include "support/channel_reply.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// Runs the program with `args` (the first is the program name) and `entry`.
int run(std::vector<const char*> args, const runner::EntryPoint& entry) {
  // The pointer array is a fresh, writable one because Qt removes the options it recognises from
  // argv. It ends with a null pointer as argv must, and that entry is not counted in the argument
  // count.
  std::vector<char*> argv;
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  argv.push_back(nullptr);
  return runner::runProgram(static_cast<int>(args.size()), argv.data(), entry);
}

// Runs the geometry probe with `scale` and `args`; returns its lines.
QStringList probe(const QString& scale, const QStringList& args = {}) {
  // A process of its own is needed because Qt reads its scaling variables and platform when the
  // application object is created.
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
  // Scaling settings inherited from the developer's session would otherwise change the geometry
  // being measured.
  env.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
  env.remove(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"));
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(VX_GEOMETRY_PROBE), args);
  // These checks record a failure but do not stop the function, so callers may get too few lines.
  // They read with `value()`, which gives an empty string past the end.
  EXPECT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
}

// Each run of the program takes the one-copy lock: in a documents folder of
// the test's own, never the user's (and never another test's).
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old values are saved before the first change, so `TearDown` can restore them.
    for (const char* name : kVariables) _previous.emplace_back(name, qgetenv(name));
    qputenv("HOME", _home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", _home.filePath(QStringLiteral(".config")).toUtf8());
    qputenv("XDG_DATA_HOME", _home.filePath(QStringLiteral(".local/share")).toUtf8());
    qunsetenv("XDG_DOCUMENTS_DIR");
  }
  void TearDown() override {
    for (const auto& [name, value] : _previous) {
      // `qgetenv` gives a null array for a variable that was not set. Such a variable is removed
      // again, since setting it to an empty value would not be the same state.
      if (value.isNull()) {
        qunsetenv(name);
      } else {
        qputenv(name, value);
      }
    }
  }

 private:
  // Must name every variable that `SetUp` changes; one left out would leak into the tests that
  // follow.
  static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"};
  // googletest builds a new fixture object for each test, so each one starts with an empty home
  // folder.
  QTemporaryDir _home;
  std::vector<std::pair<const char*, QByteArray>> _previous;
};

}  // namespace

TEST_F(Program, TitleCarriesVersionAndBuildNumber) {
  EXPECT_EQ(runner::windowTitle(QStringLiteral("1.0.2"), QStringLiteral("11")), QStringLiteral("Vextora Desktop v1.0.2 (11)"));
  // Without arguments the title must use the version and build number compiled into the program.
  EXPECT_EQ(runner::windowTitle(), runner::windowTitle(QStringLiteral(VX_VERSION), QStringLiteral(VX_BUILD_NUMBER)));
}

TEST_F(Program, ArgumentsAfterTheProgramNameReachTheEntryPoint) {
  struct Case {
    std::vector<const char*> argv;
    QStringList expected;
  };
  const std::vector<Case> cases = {
      {{"vextoradesktop"}, {}},
      {{"vextoradesktop", "--dev", "two words", "ñandú"}, {"--dev", "two words", QStringLiteral("ñandú")}},
  };
  for (const Case& c : cases) {
    // Starts with a value that no case expects. Without it, the case with no arguments would pass
    // even if the entry point were never called.
    QStringList received{"untouched"};
    const int code = run(c.argv, [&](QWidget* window, const QStringList& arguments, std::function<void()> ready) {
      received = arguments;
      // The step is queued, so it runs from the event loop after the entry point has returned
      // true. `window` and `ready` are captured by copy because the lambda's parameters are gone
      // by then.
      QTimer::singleShot(0, window, [window, ready] {
        ready();
        window->close();
      });
      return true;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(received, c.expected);
  }
}

TEST_F(Program, WindowIsPlacedTitledAndShownOnlyWhenTheFirstPageIsReady) {
  bool hiddenBeforeReady = false;
  bool shownAfterReady = false;
  QRect geometry;
  QString title;
  const int code = run({"vextoradesktop"}, [&](QWidget* window, const QStringList&, std::function<void()> ready) {
    EXPECT_TRUE(qobject_cast<QMainWindow*>(window));
    // The results are captured by reference, which works because `run` returns only after the
    // window has closed and its locals are still alive here.
    QTimer::singleShot(0, window, [&, window, ready] {
      hiddenBeforeReady = !window->isVisible();
      ready();
      shownAfterReady = window->isVisible();
      // The position is taken with the window frame and the size without it, so the expected 1280
      // by 720 is the area inside the frame.
      geometry = QRect(window->frameGeometry().topLeft(), window->size());
      title = window->windowTitle();
      window->close();
    });
    return true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(hiddenBeforeReady);
  EXPECT_TRUE(shownAfterReady);
  EXPECT_EQ(geometry, QRect(10, 10, 1280, 720));
  EXPECT_EQ(title, runner::windowTitle());
}

TEST_F(Program, ExitsWithOneWhenTheModuleCannotStart) {
  bool called = false;
  // Exit code 1 is expected from two causes: an entry point that returns false, and an empty one
  // that cannot be called. `called` shows that the first failure really came from the entry point.
  EXPECT_EQ(run({"vextoradesktop"}, [&](QWidget*, const QStringList&, std::function<void()>) {
              called = true;
              return false;
            }),
            1);
  EXPECT_TRUE(called);
  EXPECT_EQ(run({"vextoradesktop"}, runner::EntryPoint{}), 1);
}

TEST_F(Program, GeometryFollowsTheScreenScaleInDevicePixels) {
  EXPECT_EQ(probe(QStringLiteral("1")).value(0), QStringLiteral("10 10 1280 720"));
  // Position and size both grow with the scale: 10 × 1.5 = 15, 1280 × 1.5 = 1920 and 720 × 1.5 =
  // 1080.
  EXPECT_EQ(probe(QStringLiteral("1.5")).value(0), QStringLiteral("15 15 1920 1080"));
}

TEST_F(Program, QtOwnOptionsStayWithQt) {
  // Qt takes "-platform offscreen" and "-style fusion", each with its value. What remains is
  // "--dev" and "ñ", which the probe prints on its second line joined by a bar.
  const QStringList lines = probe(QStringLiteral("1"), {"-platform", "offscreen", "--dev", "-style", "fusion", "ñ"});
  EXPECT_EQ(lines.value(1), QStringLiteral("--dev|ñ"));
}

TEST_F(Program, ThePrintersChannelAnswersBeforeTheModuleRuns) {
  auto& registry = platform::ChannelRegistry::instance();
  // With no handler registered, the one that answers below has to come from the program's own
  // start.
  registry.removeHandler(runner::printers::kPrintersChannelName);
  qputenv("VEXTORA_PRINTERS_BACKEND", "fake");
  std::optional<platform::MethodReply> reply;
  const int code = run({"vextoradesktop"}, [&](QWidget* window, const QStringList&, std::function<void()> ready) {
    // The call is made inside the entry point, before it returns, so the channel must already be
    // registered when the module begins.
    reply = testsupport::replyOf([&](platform::MethodResult result) {
      EXPECT_TRUE(registry.call("vextoradesktop/windows_printers", {"getInstalledPrinters", nullptr}, result));
    });
    QTimer::singleShot(0, window, [window, ready] {
      ready();
      window->close();
    });
    return true;
  });
  // The shared state is put back before the checks, because a failed ASSERT leaves the test at
  // once and would pass the fake backend on to later tests.
  qunsetenv("VEXTORA_PRINTERS_BACKEND");
  registry.removeHandler(runner::printers::kPrintersChannelName);
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->kind, platform::MethodReply::Kind::Success);
  EXPECT_EQ(reply->value, platform::ChannelValue::array({"Demo Receipt Printer"}));
}

TEST_F(Program, EndsWhileThePrintSystemStillHoldsACallAndStartsNoJobAfter) {
  auto& registry = platform::ChannelRegistry::instance();
  registry.removeHandler(runner::printers::kPrintersChannelName);
  auto printSystem = std::make_shared<runnertest::HungPrintSystem>();
  // Passing in the starter lets the test join the workers itself, after the program has ended.
  runnertest::JoinableWorkers workers;
  // The program keeps the channel it finds registered.
  ASSERT_TRUE(runner::printers::registerPrintersChannel(printSystem, workers.starter()));
  // Guards `events`, since a reply might be noted from a thread other than the one running the
  // test.
  std::mutex mutex;
  std::vector<std::string> events;
  const auto note = [&](std::string event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
  };
  const int code = run({"vextoradesktop"}, [&](QWidget* window, const QStringList&, std::function<void()> ready) {
    // A ticket sent to the printer; the print system holds the call.
    registry.call(runner::printers::kPrintersChannelName,
                  {"printToPrinter", {{"printerName", "vx_ready"}, {"bytes", platform::ChannelValue::binary({27, 64})}}},
                  platform::MethodResult([&](platform::MethodReply reply) { note("reply " + reply.value.dump()); }));
    auto* closing = new QTimer(window);
    // Checks every millisecond and closes the window only once the print system has been asked.
    // Closing earlier could end the program before the call was under way, and the test would
    // prove nothing.
    QObject::connect(closing, &QTimer::timeout, window, [&, window, ready, closing] {
      if (printSystem->asked() == 0) return;
      closing->stop();
      ready();
      window->close();
    });
    closing->start(1);
    return true;
  });
  // Noted right after the run returns, so the order of `events` shows whether the reply came
  // before or after the end.
  note("ended");
  EXPECT_EQ(code, 0);
  // The call got the answer of an unanswered print system before the program
  // ended, while the print system still held it.
  EXPECT_EQ(events, (std::vector<std::string>{"reply false", "ended"}));
  // The program must take the handler out as it ends, even though the test registered it.
  EXPECT_FALSE(registry.hasHandler(runner::printers::kPrintersChannelName));

  // The print system is released before the join, since a worker still held by it could not
  // finish. The ticket must not be printed even now that the print system answers.
  printSystem->release();
  workers.join();
  EXPECT_TRUE(printSystem->jobs().empty()) << "a ticket printed after the program ended";
  // Still two events: the late answer must not produce a second reply to a call already answered
  // with false.
  EXPECT_EQ(events.size(), 2u);
}

// A start that could not tell whether another copy runs does not claim that
// one does: the cashier is told what to check instead of being sent to a
// window that may not exist.
TEST(AlreadyOpenNoticeTest, SaysWhatTheStartFound) {
  using Cause = runner::AlreadyOpenNotice::Cause;
  using Kind = runner::InstanceLock::Obstacle::Kind;
  // Shared by two cases, with no obstacle found and with two passing ones, which must both give
  // this text a single time.
  const char* const disk = "Revise el espacio libre del disco e intente de nuevo.";
  // Each row pairs a cause and its obstacles with the exact texts shown. `NoLocks` and `Lockless`
  // name the folder of the lock file, so "/home/a/Documents/vextoradesktop.lock" appears as
  // "/home/a/Documents", while `InUse` and `ForeignFileKept` name the file itself. Two `NoLocks`
  // obstacles repeat the whole paragraph for each folder, but two `Lockless` ones share a single
  // paragraph.
  const struct {
    Cause cause;
    std::vector<runner::InstanceLock::Obstacle> found;
    const char* message;
    const char* detail;
  } cases[] = {
      {Cause::OpenElsewhere, {}, runner::AlreadyOpenNotice::kMessage, runner::AlreadyOpenNotice::kDetail},
      {Cause::CannotTell, {}, "No se pudo saber si el programa ya está abierto.", disk},
      // Both files failed in passing: said once.
      {Cause::CannotTell,
       {{Kind::Passing, "/home/a/Documents/vextoradesktop/vextoradesktop.lock"},
        {Kind::Passing, "/home/a/Documents/vextoradesktop.lock"}},
       "No se pudo saber si el programa ya está abierto.",
       disk},
      // No locks from the network folder of either file: each lock file's
      // folder is named as such, the database's not taken for the documents.
      {Cause::CannotTell,
       {{Kind::NoLocks, "/home/a/Documents/vextoradesktop/vextoradesktop.lock"},
        {Kind::NoLocks, "/home/a/Documents/vextoradesktop.lock"}},
       "No se pudo saber si el programa ya está abierto.",
       "Esta carpeta está en la red y su servidor no permite bloquear archivos en ella ahora. Pida a quien "
       "administra la red que lo revise e intente de nuevo:\n/home/a/Documents/vextoradesktop\n\n"
       "Esta carpeta está en la red y su servidor no permite bloquear archivos en ella ahora. Pida a quien "
       "administra la red que lo revise e intente de nuevo:\n/home/a/Documents"},
      // Another program keeps the file to itself: not a full disk.
      {Cause::CannotTell,
       {{Kind::InUse, "/home/a/Documents/vextoradesktop.lock"}},
       "No se pudo saber si el programa ya está abierto.",
       "Otro programa tiene abierto el archivo de bloqueo del programa y no deja usarlo (puede ser un antivirus o "
       "una copia de seguridad). Espere a que termine o ciérrelo e intente de nuevo:\n/home/a/Documents/vextoradesktop.lock"},
      // Another account's file that this account may not remove: not told
      // to remove it.
      {Cause::CannotTell,
       {{Kind::ForeignFileKept, "/home/a/Documents/vextoradesktop.lock"}},
       "No se pudo saber si el programa ya está abierto.",
       "Esta cuenta no puede abrir el archivo de bloqueo del programa ni borrarlo: lo dejó el programa abierto con "
       "otra cuenta de usuario. Si el programa no está abierto en otra cuenta, pida a quien administra el equipo que "
       "borre este archivo e intente de nuevo:\n/home/a/Documents/vextoradesktop.lock"},
      // No locks in either folder: this start runs, and is told once of both.
      {Cause::Unguarded,
       {{Kind::Lockless, "/home/a/Documents/vextoradesktop/vextoradesktop.lock"},
        {Kind::Lockless, "/home/a/Documents/vextoradesktop.lock"}},
       "Nada impide que el programa se abra dos veces.",
       "El programa guarda sus datos en una carpeta que no permite bloquear archivos:\n"
       "/home/a/Documents/vextoradesktop\n/home/a/Documents\n\n"
       "Si ya lo tiene abierto en otra ventana, pulse \"Cerrar\" y siga trabajando en aquella; si no, pulse "
       "\"Abrir de todos modos\"."},
  };
  for (const auto& c : cases) {
    runner::AlreadyOpenNotice notice(false, c.cause, c.found);
    // The expected texts hold accented letters as UTF-8 bytes, so they are converted explicitly
    // before the comparison.
    const QString message = QString::fromUtf8(c.message);
    // The labels are found by object name, so renaming them in the notice breaks this lookup.
    EXPECT_EQ(notice.findChild<QLabel*>(QStringLiteral("alreadyOpenMessage"))->text(), message);
    EXPECT_EQ(notice.findChild<QLabel*>(QStringLiteral("alreadyOpenDetail"))->text(), QString::fromUtf8(c.detail));
    // The window's accessible name must equal the message, so that a screen reader can announce
    // it.
    EXPECT_EQ(notice.accessibleName(), message);
  }
}
