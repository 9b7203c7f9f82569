// The log file: every line with its date and time, two bounded files that a
// restart goes on counting, lines that come faster than the disk takes them
// and a disk that takes none, and the lines of the program's end.
#include "platform/log.h"
#include "platform/log_file.h"
#include "platform/paths.h"

#include "support/full_disk.h"
#include "support/windows_skip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <exception>

namespace {

using platform::LogFileLimits;

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setLogSink([](const QString&) {});  // the file is what is looked at
  }
  void TearDown() override {
    platform::setLogSink(nullptr);
    platform::holdLogWriterForTests(false);
    platform::closeLogFile();
  }

  QString path() const { return _dir.filePath(QStringLiteral("vextoradesktop.log")); }
  QString previousPath() const { return path() + QStringLiteral(".1"); }

  static QStringList linesOf(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
  }
  // The lines of both files, the older first, finished to the disk.
  QStringList allLines() {
    platform::finishLogFile();
    return linesOf(previousPath()) + linesOf(path());
  }
  // The text of a line after its date and time.
  static QString textOf(const QString& line) { return line.mid(line.indexOf(QLatin1Char(' '), 24) + 1); }

  QTemporaryDir _dir;
};

TEST_F(LogFileTest, EveryLineCarriesTheDateAndTimeEachLineOfATextItsOwn) {
  platform::startLogFile(path());
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  platform::logLine(QStringLiteral("[CIERRE] cierre de caja 001 enviado"));
  platform::logLine(QStringLiteral("Ciclo: error\r\nsegunda línea del error\n"));
  platform::logLine(QString());
  const QDateTime after = QDateTime::currentDateTime().addSecs(1);

  const QStringList lines = allLines();
  ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
  static const QRegularExpression stamped(
      QStringLiteral(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) ([+-]\d\d:\d\d) (.*)$)"));
  const QStringList texts{QStringLiteral("[CIERRE] cierre de caja 001 enviado"), QStringLiteral("Ciclo: error"),
                          QStringLiteral("segunda línea del error"), QString()};
  for (int i = 0; i < lines.size(); ++i) {
    const QRegularExpressionMatch match = stamped.match(lines[i]);
    ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
    EXPECT_EQ(match.captured(3), texts[i]);
    // The local time and its offset from UTC name the moment the line was logged.
    const QDateTime when = QDateTime::fromString(match.captured(1) + match.captured(2),
                                                 QStringLiteral("yyyy-MM-dd HH:mm:ss.zzzt"));
    ASSERT_TRUE(when.isValid()) << lines[i].toStdString();
    EXPECT_LE(before, when);
    EXPECT_LE(when, after);
  }
}

TEST_F(LogFileTest, TwoBoundedFilesTheOlderDroppedAndARestartCountsTheFileItFinds) {
  const LogFileLimits limits{.fileBytes = 4096, .queueBytes = 1 << 20, .lineBytes = 1024};
  platform::startLogFile(path(), limits);
  for (int i = 0; i < 400; ++i) platform::logLine(QStringLiteral("línea %1 de la primera ejecución").arg(i));
  QStringList lines = allLines();
  EXPECT_LE(QFileInfo(path()).size(), limits.fileBytes);
  EXPECT_LE(QFileInfo(previousPath()).size(), limits.fileBytes);
  EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral(".2")));
  // The newest lines are kept, in order and without a gap; the oldest went.
  ASSERT_GT(lines.size(), 60);
  for (int i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(textOf(lines[i]), QStringLiteral("línea %1 de la primera ejecución").arg(400 - lines.size() + i));
  }

  // A restart appends to the file it finds and counts its size from it.
  platform::closeLogFile();
  const qint64 found = QFileInfo(path()).size();
  platform::startLogFile(path(), limits);
  const int more = static_cast<int>((limits.fileBytes - found) / 40) + 3;
  for (int i = 0; i < more; ++i) platform::logLine(QStringLiteral("línea %1 tras reiniciar").arg(i));
  lines = allLines();
  EXPECT_LE(QFileInfo(path()).size(), limits.fileBytes);
  EXPECT_LE(QFileInfo(previousPath()).size(), limits.fileBytes);
  EXPECT_EQ(textOf(lines.last()), QStringLiteral("línea %1 tras reiniciar").arg(more - 1));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
    return textOf(line) == QStringLiteral("línea 399 de la primera ejecución");
  }));

  // A line longer than a line may be is cut, and says so.
  platform::logLine(QStringLiteral("respuesta: ") + QString(5000, QChar(0x00F1)));
  lines = allLines();
  EXPECT_LE(lines.last().toUtf8().size() + 1, limits.lineBytes);
  EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" bytes left out]"))) << lines.last().toStdString();
  EXPECT_TRUE(textOf(lines.last()).startsWith(QStringLiteral("respuesta: ñññ")));
}

TEST_F(LogFileTest, LinesFasterThanTheDiskAreLeftOutCountedAndSaidOnce) {
  platform::startLogFile(path(), {.fileBytes = 1 << 20, .queueBytes = 4096, .lineBytes = 1024});
  // The writer takes nothing, as a disk far slower than the program: the queue
  // fills, and the program goes on.
  platform::holdLogWriterForTests(true);
  for (int i = 0; i < 1000; ++i) platform::logLine(QStringLiteral("línea %1").arg(i));
  platform::holdLogWriterForTests(false);
  // Once the writer has taken what was queued, there is room again.
  // (Read, not asked for its size: Windows updates a file's listed size late.)
  for (int waited = 0; waited < 6000 && linesOf(path()).isEmpty(); ++waited) QThread::msleep(10);
  ASSERT_FALSE(linesOf(path()).isEmpty());
  platform::logLine(QStringLiteral("después"));

  const QStringList lines = allLines();
  QStringList said;
  int kept = 0;
  for (const QString& line : lines) {
    if (textOf(line).startsWith(QStringLiteral("[Log] "))) said << textOf(line);
    if (textOf(line).startsWith(QStringLiteral("línea "))) ++kept;
  }
  ASSERT_EQ(said.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_GT(kept, 10);
  EXPECT_LT(kept, 1000);
  EXPECT_EQ(said.first(), QStringLiteral("[Log] %1 lines were left out here: they came faster than the disk took them")
                              .arg(1000 - kept));
  // In the order it happened: the lines kept, what was left out, what came after.
  EXPECT_EQ(textOf(lines[kept - 1]), QStringLiteral("línea %1").arg(kept - 1));
  EXPECT_EQ(textOf(lines[kept]), said.first());
  EXPECT_EQ(textOf(lines.last()), QStringLiteral("después"));
}

TEST_F(LogFileTest, AFullDiskNeitherStopsNorHoldsTheProgramAndIsSaidWhenItTakesLinesAgain) {
  VX_NEEDS_FULL_DISK();
  platform::startLogFile(path());
  platform::logLine(QStringLiteral("antes"));
  platform::finishLogFile();  // each line on the disk before logLine returns
  const auto lineText = [](int i) { return QStringLiteral("línea %1 sin espacio ").arg(i) + QString(1000, QLatin1Char('x')); };
  {
    testsupport::FullDisk full(QFileInfo(path()).size() + 50);
    for (int i = 0; i < 20; ++i) platform::logLine(lineText(i));
  }
  platform::logLine(QStringLiteral("el disco tiene espacio otra vez"));

  const QStringList lines = linesOf(path());
  ASSERT_GE(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(textOf(lines.first()), QStringLiteral("antes"));
  EXPECT_EQ(textOf(lines.last()), QStringLiteral("el disco tiene espacio otra vez"));
  // What the disk took is whole lines, and at most one that it cut short on a
  // line of its own; what it did not take is counted and said.
  static const QRegularExpression saidPattern(
      QStringLiteral(R"(^\[Log\] (\d+) lines before this one could not be written to this file: .+$)"));
  const QRegularExpressionMatch said = saidPattern.match(textOf(lines[lines.size() - 2]));
  ASSERT_TRUE(said.hasMatch()) << lines[lines.size() - 2].toStdString();
  int whole = 0;
  int cut = 0;
  for (int i = 1; i < lines.size() - 2; ++i) {
    if (textOf(lines[i]) == lineText(i - 1)) {
      ++whole;
    } else {
      EXPECT_TRUE(lineText(i - 1).startsWith(textOf(lines[i]))) << lines[i].toStdString();
      ++cut;
    }
  }
  EXPECT_LE(cut, 1);
  EXPECT_GT(said.captured(1).toInt(), 0);
  EXPECT_EQ(whole + said.captured(1).toInt(), 20);
}

TEST_F(LogFileTest, TheQueuedLinesReachTheFileAtTheFinishAndEveryLaterLineBeforeItsCallReturns) {
  platform::startLogFile(path());
  platform::holdLogWriterForTests(true);
  platform::logLine(QStringLiteral("[MyApp] Cierre del programa: esperando la respuesta de la venta"));
  platform::logLine(QStringLiteral("[MyApp] la venta quedó guardada"));
  EXPECT_TRUE(linesOf(path()).isEmpty());

  platform::finishLogFile();
  QStringList lines = linesOf(path());
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(textOf(lines[1]), QStringLiteral("[MyApp] la venta quedó guardada"));
  platform::logLine(QStringLiteral("[Runner] fin"));
  lines = linesOf(path());
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(textOf(lines[2]), QStringLiteral("[Runner] fin"));
}

// A fatal Qt message or std::terminate ends the process at once: what was
// queued, and the fatal message, are in the program's log file first.
TEST_F(LogFileTest, AFatalEndWritesWhatWasQueuedFirst) {
  // The same code on Windows; there the C runtime's abort may wait at a dialog
  // that no one closes in a headless run.
  VX_SKIP_ON_WINDOWS("a death test's abort may stop at the C runtime's dialog in a headless run");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The copy that dies runs this test again from its start: the folder is the parent's.
  if (!qEnvironmentVariableIsSet("VX_LOG_DEATH_DIR")) qputenv("VX_LOG_DEATH_DIR", _dir.path().toUtf8());
  const QDir root(qEnvironmentVariable("VX_LOG_DEATH_DIR"));
  const struct {
    const char* name;
    void (*end)();
    const char* said;
  } cases[] = {
      {"qFatal", [] { qFatal("fallo fatal de prueba"); }, "[Qt] fallo fatal de prueba"},
      {"terminate", [] { std::terminate(); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = root.filePath(QString::fromLatin1(c.name));
    EXPECT_DEATH(
        {
          platform::Paths::setAppSupportDir(folder);
          platform::startProgramLogFile();
          platform::holdLogWriterForTests(true);  // only the end brings lines to the file
          platform::logLine(QStringLiteral("la última línea antes del fin"));
          c.end();
        },
        "");
    const QStringList lines = linesOf(QDir(folder).filePath(QString::fromLatin1(platform::kLogFileName)));
    ASSERT_GE(lines.size(), 1);
    EXPECT_EQ(textOf(lines[0]), QStringLiteral("la última línea antes del fin"));
    if (c.said) {
      ASSERT_EQ(lines.size(), 2);
      EXPECT_EQ(textOf(lines[1]), QString::fromLatin1(c.said));
    }
  }
  qunsetenv("VX_LOG_DEATH_DIR");
}

}  // namespace
