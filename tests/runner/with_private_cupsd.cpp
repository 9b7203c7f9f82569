// Runs a command beside a private CUPS scheduler with two queues, so that the
// Windows tests under Wine can print to printers that Wine's spooler shows:
//   with_private_cupsd -- wine64 windows_tests.exe
// The command gets CUPS_SERVER (the scheduler's socket) and VX_CUPS_CAPTURE_DIR
// (the folder where each queue's jobs land, one file per queue). Queues:
// "vx_receipt" (the default) and "vx_office". When no scheduler can be
// started the command runs without them and the tests that need them skip.
// Exits with the command's exit code.
#include "private_cupsd.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList arguments = app.arguments().mid(1);
  if (!arguments.isEmpty() && arguments.first() == QLatin1String("--")) arguments.removeFirst();
  if (arguments.isEmpty()) {
    std::fprintf(stderr, "usage: with_private_cupsd -- command [arguments]\n");
    return 2;
  }

  testsupport::PrivateCupsd cupsd;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const bool ready = cupsd.start() && cupsd.addQueue(QStringLiteral("vx_receipt")) &&
                     cupsd.addQueue(QStringLiteral("vx_office")) &&
                     cupsd.admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("vx_receipt")});
  if (ready) {
    environment.insert(QStringLiteral("CUPS_SERVER"), cupsd.server());
    environment.insert(QStringLiteral("VX_CUPS_CAPTURE_DIR"), QFileInfo(cupsd.capturePath("vx_receipt")).absolutePath());
  } else {
    std::fprintf(stderr, "with_private_cupsd: no scheduler (%s); running without printers\n",
                 qPrintable(cupsd.failure()));
  }

  QProcess command;
  command.setProcessEnvironment(environment);
  command.setProcessChannelMode(QProcess::ForwardedChannels);
  command.setInputChannelMode(QProcess::ForwardedInputChannel);
  command.start(arguments.first(), arguments.mid(1));
  if (!command.waitForStarted(30000)) {
    std::fprintf(stderr, "with_private_cupsd: %s does not start\n", qPrintable(arguments.first()));
    return 127;
  }
  command.waitForFinished(-1);
  return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : 128;
}
