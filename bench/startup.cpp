// Start-up: the time from starting the desktop program to its first painted
// frame, against a bare Qt window program in the same run (the floor of any
// Qt program on this machine). Both run on the offscreen platform with a
// home of their own; each is started several times, alternately, after one
// start each to warm the file cache and make the program's database file.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// STARTUP_RUNS sets the number of measured starts of each program.
int runCount() {
  const int runs = qEnvironmentVariableIntValue("STARTUP_RUNS");
  return runs > 0 ? runs : 31;
}

// Milliseconds from the start of `program` to its "first-frame" line; -1 when it never comes.
double timeToFirstFrame(const QString& program, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::SeparateChannels);
  QElapsedTimer timer;
  timer.start();
  process.start(program, {});
  double ms = -1;
  QByteArray out;
  while (ms < 0 && process.waitForReadyRead(20000)) {
    out += process.readAllStandardOutput();
    if (out.contains("first-frame\n")) ms = timer.nsecsElapsed() / 1e6;
  }
  if (!process.waitForFinished(20000)) process.kill();
  return ms;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString dir = QCoreApplication::applicationDirPath();
  const QString program = QDir(dir).filePath(QStringLiteral("startup_program"));
  const QString bare = QDir(dir).filePath(QStringLiteral("startup_bare_window"));
  QTemporaryDir home;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("HOME"), home.path());
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"}) {
    environment.remove(QString::fromLatin1(name));
  }

  if (timeToFirstFrame(program, environment) < 0 || timeToFirstFrame(bare, environment) < 0) {
    std::fprintf(stderr, "startup: a program did not paint its first frame\n");
    return 1;
  }
  std::vector<double> ours;
  std::vector<double> floor;
  for (int i = 0; i < runCount(); ++i) {
    ours.push_back(timeToFirstFrame(program, environment));
    floor.push_back(timeToFirstFrame(bare, environment));
  }
  const double o = median(ours);
  const double b = median(floor);
  std::printf("startup: start to first painted frame, median of %d starts each (offscreen)\n", runCount());
  std::printf("  desktop program   %8.1f ms (min %.1f)\n", o, *std::min_element(ours.begin(), ours.end()));
  std::printf("  bare Qt window    %8.1f ms (min %.1f)\n", b, *std::min_element(floor.begin(), floor.end()));
  std::printf("  ratio: %.2f (goal <= 2)\n", b > 0 ? o / b : 0.0);
  return 0;
}
