// A mandatory update's dialog over the program's window: nothing dismisses
// it, nothing under it takes a click, and the program's quit still works
// while it is up, with the quit's wait and cover as everywhere.
#include "backend_fixture.h"

#include "backend/update_checker.h"
#include "backend/url_opener.h"
#include "platform/dialog_prompter.h"
#include "platform/program_quit.h"
#include "platform/service_locator.h"
#include "shell/quit_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <memory>
#include <optional>

namespace backendtest {
namespace {

using testsupport::waitUntil;

class NoBrowser : public backend::UrlOpener {
 public:
  bool open(const QUrl&) override { return true; }
};

// Counts the times Qt tells the window that a modal window blocks it: a
// blocked window drops the closes the system sends (the close box, Alt+F4,
// WM_CLOSE).
class BlockedCount : public QObject {
 public:
  explicit BlockedCount(QWidget& window) : QObject(&window) { window.installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::WindowBlocked) ++count;
    return false;
  }
};

class MandatoryUpdateQuit : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    window = std::make_unique<QWidget>();
    window->resize(800, 600);
    button = new QPushButton(QStringLiteral("Vender"), window.get());
    button->setGeometry(20, 20, 200, 60);
    QObject::connect(button, &QPushButton::clicked, [this] { ++pressed; });
    new shell::QuitGuard(window.get(), window.get());
    blocked = new BlockedCount(*window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto& locator = platform::ServiceLocator::instance();
    locator.put<platform::Prompter>(std::make_shared<platform::DialogPrompter>(window.get()));
    locator.put<backend::UrlOpener>(std::make_shared<NoBrowser>());
    backend::AppConfig::set(base(), base(), QString::fromStdString(fake.origin()) + "/updates/manifest.json");
    fake.answer("GET", "/updates/manifest.json",
                Reply::json(Json{{"version", "9.0.0"}, {"downloadUrl", "https://d.invalid/a.exe"}, {"mandatory", true}}));
    checking.emplace(check(this));
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  }
  void TearDown() override {
    window.reset();
    // The check ends (its dialog went with the window) before the fixture goes.
    EXPECT_TRUE(waitUntil([this] { return checked; }));
    platform::ServiceLocator::instance().remove<platform::Prompter>();
    platform::ServiceLocator::instance().remove<backend::UrlOpener>();
    BackendTest::TearDown();
  }

  // A coroutine's parameters live in its frame (a lambda's captures would not).
  static QCoro::Task<void> check(MandatoryUpdateQuit* self) {
    co_await backend::UpdateChecker::checkAndShow(self->window.get());
    self->checked = true;
  }
  QDialog* dialog() const {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == "dialog") return d;
    }
    return nullptr;
  }

  std::unique_ptr<QWidget> window;
  QPushButton* button = nullptr;
  BlockedCount* blocked = nullptr;
  int pressed = 0;
  std::optional<QCoro::Task<void>> checking;
  bool checked = false;
};

TEST_F(MandatoryUpdateQuit, TheDialogStaysUpAndTheWindowUnderItTakesNoClick) {
  QDialog* shown = dialog();
  EXPECT_EQ(shown->windowTitle(), QStringLiteral("Actualización disponible"));
  QTest::keyClick(shown, Qt::Key_Escape);
  shown->close();
  QCoreApplication::processEvents();
  ASSERT_EQ(dialog(), shown) << "the mandatory dialog was dismissed";

  // A click on the window's button, through the window as the system sends it.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->geometry().center());
  QCoreApplication::processEvents();
  EXPECT_EQ(pressed, 0) << "the window under the dialog took a click";
  EXPECT_EQ(blocked->count, 0) << "the dialog blocks its window: the window's close would be dropped";
  EXPECT_FALSE(checked);
}

TEST_F(MandatoryUpdateQuit, TheWindowsCloseQuitsWhileTheDialogIsUp) {
  EXPECT_EQ(blocked->count, 0) << "the dialog blocks its window: the window's close would be dropped";
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(waitUntil([this] { return checked; }));
  EXPECT_EQ(dialog(), nullptr);
}

// A send on its way holds the quit: the cover shows, not hidden by the
// dialog, which the quit ended; the window closes once the send ends.
TEST_F(MandatoryUpdateQuit, TheQuitWaitsForASendUnderItsCoverAndThenCloses) {
  std::optional<platform::ProgramQuit::Hold> hold(platform::ProgramQuit::hold());
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(waitUntil([this] { return checked; }));
  EXPECT_EQ(dialog(), nullptr);
  auto* cover = window->findChild<QWidget*>(QStringLiteral("quitWaiting"));
  ASSERT_TRUE(cover);
  EXPECT_TRUE(cover->isVisible());
  EXPECT_TRUE(window->isVisible());
  hold.reset();
  EXPECT_TRUE(waitUntil([this] { return !window->isVisible(); }));
}

}  // namespace
}  // namespace backendtest
