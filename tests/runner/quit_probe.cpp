// A copy of the desktop program for the quit tests: the program's own run
// (runner::runProgram) with the application module's own start. Once its
// first page is ready, the module keeps the state "E" that the back end gave
// the closed sale 5 of "001" while the disk had no room for it
// (db::KeptStates, its retry put off for the run), says "database: <file>"
// and "ready", and runs until something ends it.
#include "db/app_database.h"
#include "platform/service_locator.h"
#include "runner/program.h"
#include "shell/entry_point.h"
#include "support/kept_states_scope.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

void say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

void keepASaleAcceptedWhileTheDiskWasFull() {
  db::KeptStates::setRetryIntervalForTests(std::chrono::hours(1));
  auto& database = platform::ServiceLocator::instance().find<db::AppDatabase>();
  testsupport::keepASaleAcceptedWhileTheDiskWasFull(database, QStringLiteral("001"), 5);
  say(QStringLiteral("database: ") + database.connection().path());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return runner::runProgram(argc, argv, [](QWidget* window, const QStringList& arguments, std::function<void()> ready) {
    return shell::startApplication(shell::HostWindow{window, arguments, [window, ready] {
                                                       ready();
                                                       QTimer::singleShot(0, window, [] {
                                                         keepASaleAcceptedWhileTheDiskWasFull();
                                                         say(QStringLiteral("ready"));
                                                       });
                                                     }});
  });
}
