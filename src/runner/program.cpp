#include "program.h"

#include "main_window.h"
#include "runner/printers/backend_choice.h"
#include "runner/printers/printers_channel.h"

#include <QApplication>

#include <chrono>
#include <memory>
#include <optional>

#ifdef _WIN32
#include "win32/com_apartment.h"
#include "win32/command_line.h"
#include "win32/console.h"
#endif

namespace runner {

namespace {
constexpr std::chrono::seconds kJobsAtExitTimeout{10};
}  // namespace

QString windowTitle(const QString& version, const QString& buildNumber) {
  return QStringLiteral("Vextora Desktop v%1 (%2)").arg(version, buildNumber);
}

QString windowTitle() { return windowTitle(QStringLiteral(VX_VERSION), QStringLiteral(VX_BUILD_NUMBER)); }

QStringList argumentsAfterProgramName(int argc, char** argv) {
  QStringList arguments;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  for (const std::string& argument : win32::collectCommandLineArguments()) {
    arguments << QString::fromStdString(argument);
  }
#else
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
#endif
  return arguments;
}

void registerProgramChannels() { printers::registerPrintersChannel(printers::configuredPrinterBackend()); }

int runProgram(int argc, char** argv, const EntryPoint& entry) {
#ifdef _WIN32
  win32::attachConsole();
  win32::ComApartment com;
#endif
  // The application takes its own options (-platform, -style, ...) out of argv
  // first; the module gets the rest.
  std::optional<QApplication> ownApp;
  if (!QCoreApplication::instance()) ownApp.emplace(argc, argv);
  const QStringList arguments = argumentsAfterProgramName(argc, argv);

  auto window = std::make_unique<MainWindow>();
  if (!window->createNative()) return 1;
  registerProgramChannels();
  MainWindow* shown = window.get();
  if (!entry || !entry(shown, arguments, [shown] { shown->show(); })) return 1;
  const int code = QApplication::exec();
  // Calls still waiting for the print system are answered now, while the
  // module is still there, and start no job; a ticket sent just before the
  // window closed is still handed over whole. A thread the print system
  // holds is left to it: it owns its data and answers nothing any more.
  printers::closePrintersChannel();
  printers::waitForRunningJobs(kJobsAtExitTimeout);
  return code;
}

}  // namespace runner
