// The end signals are the program's quit, the same as a close of its window:
// the quit's stores run and the program ends normally.
#include "db/app_database.h"
#include "fresh_home_environment.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A copy of the program (tests/runner/quit_probe.cpp) in a home of its own,
// ended by `signal` once it keeps a sale's state that the disk had no room for.
TEST(QuitSignals, EachEndSignalIsAQuitThatStoresWhatIsKept) {
  const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    QProcess copy;
    QProcessEnvironment env = runnertest::freshHomeEnvironment(home.path());
    // No back end: nothing of this run may leave the machine.
    env.insert(QStringLiteral("VEXTORA_DEFAULT_BACKEND_HOST"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("VEXTORA_COMPANY_FALLBACK_HOST"), QStringLiteral("http://127.0.0.1:9"));
    copy.setProcessEnvironment(env);
    copy.start(QStringLiteral(VX_QUIT_PROBE), {});
    ASSERT_TRUE(copy.waitForStarted());
    QString output;
    while (!output.contains(QStringLiteral("ready\n")) && copy.state() == QProcess::Running) {
      copy.waitForReadyRead(1000);
      output += QString::fromUtf8(copy.readAllStandardOutput());
    }
    ASSERT_TRUE(output.contains(QStringLiteral("ready\n"))) << copy.readAllStandardError().toStdString();
    const qsizetype at = output.indexOf(QStringLiteral("database: "));
    ASSERT_GE(at, 0);
    const QString file = output.mid(at + 10, output.indexOf(QLatin1Char('\n'), at) - at - 10);

    ASSERT_EQ(::kill(static_cast<pid_t>(copy.processId()), c.signal), 0);
    ASSERT_TRUE(copy.waitForFinished(120000));
    const std::string errors = copy.readAllStandardError().toStdString();
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(copy.exitCode(), 0) << errors;

    db::AppDatabase database(db::Connection::file(file));
    auto& t = database.ventasp();
    const auto row = database.select(t).where(t.empresaId.eq("001") && t.id.eq(5)).getSingleOrNull();
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->estado, "E") << "the state kept was not stored at the end";
  }
}

}  // namespace
