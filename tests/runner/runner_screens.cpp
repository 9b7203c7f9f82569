// The notice of a second start, light and dark, as it stands over the desktop
// (it is a small window of its own: the screenshot shows it centred on a
// plain backdrop).
#include "runner/already_open_notice.h"
#include "support/screenshot_registry.h"

#include <QGridLayout>
#include <QPalette>

namespace {

QWidget* noticeOverTheDesktop(bool dark, runner::AlreadyOpenNotice::Cause cause,
                              const std::vector<runner::InstanceLock::Obstacle>& found = {}) {
  auto* desktop = new QWidget();
  desktop->setObjectName(QStringLiteral("desktopBackdrop"));
  desktop->setAutoFillBackground(true);
  QPalette palette = desktop->palette();
  palette.setColor(QPalette::Window, dark ? QColor(0x0B, 0x0C, 0x0E) : QColor(0xC9, 0xCE, 0xD6));
  desktop->setPalette(palette);
  auto* layout = new QGridLayout(desktop);
  auto* notice = new runner::AlreadyOpenNotice(dark, cause, found, desktop);
  notice->setWindowFlags(Qt::Widget);  // drawn inside the backdrop
  layout->addWidget(notice, 0, 0, Qt::AlignCenter);
  return desktop;
}

REGISTER_SCREENSHOT("already-open-notice", [](bool dark) -> QWidget* {
  return noticeOverTheDesktop(dark, runner::AlreadyOpenNotice::Cause::OpenElsewhere);
});

REGISTER_SCREENSHOT("already-open-notice-cannot-tell", [](bool dark) -> QWidget* {
  return noticeOverTheDesktop(dark, runner::AlreadyOpenNotice::Cause::CannotTell);
});

// Things in the way at both lock files' places, as a cashier with a
// redirected documents folder may find them.
REGISTER_SCREENSHOT("already-open-notice-cannot-tell-found", [](bool dark) -> QWidget* {
  using Kind = runner::InstanceLock::Obstacle::Kind;
  const std::filesystem::path documents = "/home/cajero/Documentos sincronizados/Empresa Comercial";
  return noticeOverTheDesktop(dark, runner::AlreadyOpenNotice::Cause::CannotTell,
                              {{Kind::Link, documents / "vextoradesktop" / "vextoradesktop.lock"},
                               {Kind::ForeignFile, documents / "vextoradesktop.lock"}});
});

// A documents folder on a file system without locks: the start runs after it.
REGISTER_SCREENSHOT("already-open-notice-unguarded", [](bool dark) -> QWidget* {
  using Kind = runner::InstanceLock::Obstacle::Kind;
  const std::filesystem::path documents = "/mnt/compartido/cajero/Documentos";
  return noticeOverTheDesktop(dark, runner::AlreadyOpenNotice::Cause::Unguarded,
                              {{Kind::Lockless, documents / "vextoradesktop" / "vextoradesktop.lock"},
                               {Kind::Lockless, documents / "vextoradesktop.lock"}});
});

}  // namespace
