// Renders every registered screen, light and dark, at 1280x720 and 480x800, to
// <out>/<screen>-<light|dark>-<width>x<height>.png, from a fresh temporary
// home (nothing stored, the stores started over it, as a first run finds
// them). Fails (exit 1) when a screen throws, gives no screen, renders
// nothing (an image of one colour) or cannot be written.
//   vx_screenshots <out folder> [screen name ...]
//   vx_screenshots --list        the registered names, one a line
//   vx_screenshots --reader <out folder> [screen name ...]
//       for a screen reader in another process: on the platform the
//       environment names (QT_QPA_PLATFORM), each screen stays shown after
//       "screenshots: shown <name>" until a line comes on standard input
//       (the reader has walked it).
#include "platform/font_loader.h"
#include "platform/log.h"
#include "support/screenshot_registry.h"
#include "support/temp_home.h"
#include "ui/scroll_area_accessibility.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <memory>

#include <unistd.h>

namespace {

// Why `image` is not a picture of a screen `size` large; empty when it is.
QString emptiness(const QImage& image, const QSize& size) {
  if (image.isNull()) return QStringLiteral("no image");
  if (image.size() != size) {
    return QStringLiteral("%1x%2 in place of %3x%4")
        .arg(image.width()).arg(image.height()).arg(size.width()).arg(size.height());
  }
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != first) return {};
    }
  }
  return QStringLiteral("nothing drawn (one colour)");
}

// Turns the event loop until a line (or the end) comes on standard input.
void waitForInput() {
  QEventLoop loop;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
    char line[256];
    (void)::read(STDIN_FILENO, line, sizeof line);
    input.setEnabled(false);
    loop.quit();
  });
  loop.exec();
}

// Renders one screen at one size and theme to `file`; the failure, or empty.
// For a reader (`shownAs` not empty) the screen stays shown, after saying so,
// until the reader is done with it.
QString render(const testsupport::ScreenFactory& factory, bool dark, const QSize& size, const QString& file,
               const QString& shownAs) {
  testsupport::ScreenshotRegistry::instance().setSize(size);
  std::unique_ptr<QWidget> screen(factory(dark));
  if (!screen) return QStringLiteral("gave no screen");
  screen->resize(size);
  screen->show();
  // Let layouts, timers of zero length and deferred work settle.
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  const QImage image = screen->grab().toImage();
  if (!shownAs.isEmpty()) {
    std::printf("screenshots: shown %s\n", qPrintable(shownAs));
    std::fflush(stdout);
    waitForInput();
  }
  if (const QString why = emptiness(image, size); !why.isEmpty()) return why;
  if (!image.save(file)) return QStringLiteral("cannot write ") + file;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const bool forReader = argc > 1 && qstrcmp(argv[1], "--reader") == 0;
  if (!forReader) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments().mid(forReader ? 2 : 1);
  const auto& screens = testsupport::ScreenshotRegistry::instance().screens();
  if (args.value(0) == QLatin1String("--list")) {
    for (const auto& entry : screens) std::printf("%s\n", qPrintable(entry.first));
    return 0;
  }
  const QString out = QDir(args.value(0, QStringLiteral("screenshots"))).absolutePath();
  const QStringList only = args.mid(1);
  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "screenshots: cannot make %s\n", qPrintable(out));
    return 1;
  }
  for (const QString& name : only) {
    if (!screens.count(name)) {
      std::fprintf(stderr, "screenshots: no screen named %s\n", qPrintable(name));
      return 1;
    }
  }
  const testsupport::TempHome home;
  platform::setLogSink(nullptr);  // the screens' log lines on the console
  if (forReader) ui::installScrollAreaAccessibility();  // the screens read as the program shows them
  platform::FontLoader::instance().load();

  int written = 0;
  int failed = 0;
  for (const auto& [name, factory] : screens) {
    if (!only.isEmpty() && !only.contains(name)) continue;
    for (bool dark : {false, true}) {
      for (const QSize size : {QSize(1280, 720), QSize(480, 800)}) {
        const QString shot = QStringLiteral("%1-%2-%3x%4")
                                 .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                 .arg(size.width())
                                 .arg(size.height());
        std::printf("screenshots: %s\n", qPrintable(shot));
        std::fflush(stdout);  // the last screen named is the one that aborted
        QString failure;
        try {
          failure = render(factory, dark, size, QDir(out).filePath(shot + QStringLiteral(".png")),
                           forReader ? shot : QString());
        } catch (const std::exception& e) {
          failure = QStringLiteral("threw: ") + QString::fromUtf8(e.what());
        }
        if (failure.isEmpty()) {
          ++written;
        } else {
          std::fprintf(stderr, "screenshots: %s %s\n", qPrintable(shot), qPrintable(failure));
          ++failed;
        }
      }
    }
  }
  std::printf("screenshots: %d written to %s, %d failed\n", written, qPrintable(out), failed);
  return failed == 0 ? 0 : 1;
}
