// A copy of the desktop program for the one-copy tests: the program's own run
// (runner::runProgram) with a module that reads the key-value store as the
// application module does, and then, by its argument:
//   hold   five wrong PINs lock the PIN login; says what the store keeps of
//          the lock ("stored: <json>") and "ready", and runs until a line
//          (or the end) comes on its standard input;
//   write  one wrong PIN, then the whole store rewritten;
//   read   says what the store keeps of the lock.
// The module says "entered" when it starts. Each notice of the one-copy check
// (the program is open already, may be, or cannot be kept from a second
// start) is read out ("notice: <message>", then "detail: <what it says
// further>", its lines joined by " | ", then "buttons: <their texts>") and
// answered as the user would: with its default button, or with the button
// that VX_PROBE_NOTICE_BUTTON names.
#include "platform/key_value_store.h"
#include "runner/program.h"
#include "till/pin_lock.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

// What the key-value store keeps of the PIN lock, as one line.
QString storedLock() {
  const auto value = platform::KeyValueStore::instance().read(till::PinLock::kStoreKey);
  return QStringLiteral("stored: ") + QString::fromStdString(value ? value->dump() : std::string("none"));
}

// Closes each notice as soon as it shows, after saying what it says.
void watchForTheNotice(QApplication& app) {
  auto* watch = new QTimer(&app);
  watch->setTimerType(Qt::PreciseTimer);
  QObject::connect(watch, &QTimer::timeout, [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() != QStringLiteral("alreadyOpenNotice") || !widget->isVisible()) continue;
      say(QStringLiteral("notice: ") + widget->findChild<QLabel*>(QStringLiteral("alreadyOpenMessage"))->text());
      QString detail = widget->findChild<QLabel*>(QStringLiteral("alreadyOpenDetail"))->text();
      say(QStringLiteral("detail: ") + detail.replace(QLatin1Char('\n'), QStringLiteral(" | ")));
      const QString chosen = qEnvironmentVariable("VX_PROBE_NOTICE_BUTTON");
      QStringList texts;
      QPushButton* answer = nullptr;
      for (QPushButton* button : widget->findChildren<QPushButton*>()) {
        texts << button->text();
        if (chosen.isEmpty() ? button->isDefault() : button->objectName() == chosen) answer = button;
      }
      say(QStringLiteral("buttons: ") + texts.join(QStringLiteral(" | ")));
      if (answer) {
        answer->click();
      } else {
        say(QStringLiteral("no such button: ") + chosen);
        widget->close();
      }
      return;
    }
  });
  watch->start(10);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  watchForTheNotice(app);
  return runner::runProgram(argc, argv, [](QWidget* window, const QStringList& arguments, std::function<void()> ready) {
    say(QStringLiteral("entered"));
    platform::KeyValueStore::start();
    till::PinLock::restart();
    till::PinLock& pinLock = till::PinLock::instance();
    const QString mode = arguments.value(0);
    if (mode == QStringLiteral("hold")) {
      for (int i = 0; i < till::PinLock::kMaxFailures; ++i) pinLock.recordFailure();
      say(storedLock());
      auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, window);
      QObject::connect(input, &QSocketNotifier::activated, window, [window] { window->close(); });
      say(QStringLiteral("ready"));
    } else if (mode == QStringLiteral("write")) {
      pinLock.recordFailure();
      platform::KeyValueStore::instance().write("theme_mode", "dark");
    } else if (mode == QStringLiteral("read")) {
      say(storedLock());
    }
    QTimer::singleShot(0, window, [window, ready, mode] {
      ready();
      if (mode != QStringLiteral("hold")) window->close();
    });
    return true;
  });
}
