// The program's quit while a cycle's post is on its way: the close waits for
// the back end's answer and stores it, so that the next start does not post
// the record again; without an answer it ends within its bound and says so.
#include "sync_fixture.h"

#include "backend_fixture.h"
#include "platform/prompt_dialog.h"
#include "shell/quit_guard.h"
#include "support/hide_watch.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace synctest {
namespace {

using fakebackend::Reply;
using testsupport::HideWatch;
using testsupport::waitUntil;

class SyncQuit : public SyncFixture {
 protected:
  void SetUp() override {
    SyncFixture::SetUp();
    addLocalCatalogue("001");
  }

  // The program's window with its quit, waiting at most `bound` for a
  // post's answer; `atEnd` takes what `stored` gives when it closes.
  void openWindow(std::chrono::milliseconds bound, std::function<std::string()> stored = {}) {
    if (!stored) stored = [this] { return saleShown(); };
    atEnd.reset();
    window = std::make_unique<QWidget>();
    window->resize(800, 600);
    new shell::QuitGuard(window.get(), window.get(), bound);
    new HideWatch(*window, [this, stored] { atEnd = stored(); });
    window->show();
  }
  // Starts a cycle and waits until its post of `path` is on its way (held by `answer`).
  void postOnItsWay(const char* path, const backendtest::HeldAnswer& answer) {
    fake.on("POST", path, answer.handler());
    cycle.emplace(service->syncAll(ref()));
    ASSERT_TRUE(waitUntil([&] { return fake.requestsTo(path).size() == 1; }));
  }
  QWidget* waitingText() const { return window->findChild<QLabel*>(QStringLiteral("quitWaitingText")); }
  std::string saleShown() { return acceptedRecords().back().stored(); }
  // The question of a second close, once shown.
  QDialog* question() const {
    for (auto* dialog : window->findChildren<QDialog*>(QStringLiteral("quitQuestion"))) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  }

  std::unique_ptr<QWidget> window;
  std::optional<QCoro::Task<void>> cycle;
  std::optional<std::string> atEnd;  // the sale as stored when the window closed
};

// Whichever record's post is on its way, the close waits for its answer,
// stores it, and the next start over the same database posts nothing again.
TEST_F(SyncQuit, ACloseWaitsForThePostOnItsWayAndTheNextStartPostsItNoMore) {
  for (const Record& c : acceptedRecords()) {
    SCOPED_TRACE(c.name);
    restart();
    home.clearLog();
    fake.clearLog();
    c.add();
    openWindow(shell::QuitGuard::kDefaultBound, c.stored);
    backendtest::HeldAnswer answer(Reply::json(c.accepted));
    postOnItsWay(c.path, answer);

    EXPECT_FALSE(window->close()) << "the window closed while the post was on its way";
    ASSERT_TRUE(window->isVisible());
    ASSERT_NE(waitingText(), nullptr);
    EXPECT_TRUE(waitingText()->isVisible());
    EXPECT_EQ(qobject_cast<QLabel*>(waitingText())->text(), QStringLiteral("Terminando un envío al servidor..."));
    answer.release();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(atEnd, c.answered);
    EXPECT_TRUE(home.logged("el envío en camino recibió su respuesta y quedó guardado"));
    EXPECT_FALSE(service->isSyncing());

    restart();
    startAndWait();
    EXPECT_EQ(c.stored(), c.answered);
    EXPECT_EQ(fake.requestsTo(c.path).size(), 1u);
  }
}

// The quit posts nothing after the record on its way: the next sale waits
// for the next start.
TEST_F(SyncQuit, NothingMoreIsPostedOnceTheWindowWasClosed) {
  addClosedSale("001", 5);
  addClosedSale("001", 6);
  openWindow(shell::QuitGuard::kDefaultBound);
  backendtest::HeldAnswer answer(Reply::json(Json{{"success", true}, {"mensaje", "Venta registrada"}}));
  postOnItsWay(fakebackend::kSaleUploadPath, answer);
  window->close();
  answer.release();
  ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
  ASSERT_TRUE(waitUntil([&] { return !service->isSyncing(); }));
  EXPECT_EQ(fake.requestsTo(fakebackend::kSaleUploadPath).size(), 1u);
  const QStringList states{sale("001", 5).estado, sale("001", 6).estado};
  EXPECT_EQ(states.count("E"), 1) << states.join(',').toStdString();
  EXPECT_EQ(states.count("P"), 1) << states.join(',').toStdString();
}

// No answer within the bound: the program ends, the sale stays as it was for
// the next start, and the log says so.
TEST_F(SyncQuit, WithoutAnAnswerWithinItsBoundTheQuitEndsAndSaysSo) {
  addClosedSale("001", 5);
  openWindow(std::chrono::seconds(1));
  backendtest::HeldAnswer answer(Reply::json(Json{{"success", true}, {"mensaje", "Venta registrada"}}));
  postOnItsWay(fakebackend::kSaleUploadPath, answer);
  EXPECT_FALSE(window->close());
  ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 60000));
  EXPECT_EQ(atEnd, "P ");
  EXPECT_TRUE(home.logged("el servidor no respondió en 1 s a un envío en camino; el programa se cierra y el próximo "
                          "inicio enviará de nuevo ese registro"));
  // (This process goes on: the cycle still ends before the next test.)
  answer.release();
  EXPECT_TRUE(waitUntil([&] { return !service->isSyncing(); }));
}

// A second close while the quit waits asks whether to end now: waiting on
// keeps the window, ending now leaves the sale for the next start, and an
// answer that comes while it asks closes the question and the window.
TEST_F(SyncQuit, ASecondCloseAsksWhetherToEndNow) {
  const struct {
    const char* name;
    bool endNow;  // else the answer comes while the question shows
    const char* atEnd;
    const char* logged;
  } cases[] = {
      {"ended now", true, "P ", "se cierra sin esperar la respuesta del servidor a un envío en camino; el próximo "
                                "inicio enviará de nuevo ese registro"},
      {"answered while asking", false, "E Venta registrada", "el envío en camino recibió su respuesta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    home.clearLog();
    fake.clearLog();
    database->rawExecute("DELETE FROM ventasp");
    addClosedSale("001", 5);
    openWindow(shell::QuitGuard::kDefaultBound);
    backendtest::HeldAnswer answer(Reply::json(Json{{"success", true}, {"mensaje", "Venta registrada"}}));
    postOnItsWay(fakebackend::kSaleUploadPath, answer);
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->close());
    ASSERT_NE(question(), nullptr);
    const QString said = QStringLiteral(
        "Se está terminando un envío al servidor. Si cierra ahora, ese registro se enviará de nuevo la próxima vez "
        "que se inicie el programa. ¿Desea cerrar ahora?");
    EXPECT_EQ(question()->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(), said);
    // "Esperar" keeps waiting.
    question()->findChild<QPushButton*>(QStringLiteral("dialogButton0"))->click();
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->close());
    ASSERT_NE(question(), nullptr);
    if (c.endNow) {
      question()->findChild<QPushButton*>(QStringLiteral("dialogButton1"))->click();
    } else {
      answer.release();
    }
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(atEnd, c.atEnd);
    EXPECT_EQ(question(), nullptr);
    EXPECT_TRUE(home.logged(c.logged));
    answer.release();
    EXPECT_TRUE(waitUntil([&] { return !service->isSyncing(); }));
  }
}

}  // namespace
}  // namespace synctest
