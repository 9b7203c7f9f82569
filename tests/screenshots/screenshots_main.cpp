// Renders every registered screen, light and dark, at 1280x720 and 480x800, to
// <out>/<screen>-<light|dark>-<width>x<height>.png.
//   vx_screenshots <out folder> [screen name ...]
#include "platform/font_loader.h"
#include "support/screenshot_registry.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QSize>
#include <QWidget>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments().mid(1);
  const QString out = args.value(0, QStringLiteral("screenshots"));
  const QStringList only = args.mid(1);
  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "screenshots: cannot make %s\n", qPrintable(out));
    return 1;
  }
  platform::FontLoader::instance().load();

  int written = 0;
  int failed = 0;
  for (const auto& [name, factory] : testsupport::ScreenshotRegistry::instance().screens()) {
    if (!only.isEmpty() && !only.contains(name)) continue;
    for (bool dark : {false, true}) {
      for (const QSize size : {QSize(1280, 720), QSize(480, 800)}) {
        testsupport::ScreenshotRegistry::instance().setSize(size);
        std::unique_ptr<QWidget> screen(factory(dark));
        const QString file = QDir(out).filePath(QStringLiteral("%1-%2-%3x%4.png")
                                                    .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                                    .arg(size.width())
                                                    .arg(size.height()));
        if (!screen) {
          std::fprintf(stderr, "screenshots: %s gave no screen\n", qPrintable(name));
          ++failed;
          continue;
        }
        screen->resize(size);
        screen->show();
        // Let layouts, timers of zero length and deferred work settle.
        for (int i = 0; i < 5; ++i) {
          QApplication::processEvents();
          QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (screen->grab().save(file)) {
          ++written;
        } else {
          std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(file));
          ++failed;
        }
      }
    }
  }
  std::printf("screenshots: %d written to %s, %d failed\n", written, qPrintable(out), failed);
  return failed == 0 ? 0 : 1;
}
