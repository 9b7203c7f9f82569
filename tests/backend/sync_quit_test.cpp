// The program's quit while a cycle's post is on its way: the close waits for
// the back end's answer and stores it, so that the next start does not post
// the record again; without an answer it ends within its bound and says so.
// What the back end accepted and the disk has no room for holds the quit the
// same way, until there is room.
#include "sync_fixture.h"

#include "backend_fixture.h"
#include "backend/http_client_provider.h"
#include "backend/sync/sync_error_text.h"
#include "platform/prompt_dialog.h"
#include "shell/quit_guard.h"
#include "support/full_disk.h"
#include "support/hide_watch.h"
#include "support/kept_states_scope.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
  // A new run over the same file, with no sale, nothing logged and no request.
  void freshRun() {
    restart();
    home.clearLog();
    fake.clearLog();
    database->rawExecute("DELETE FROM ventasp");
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

// The quit posts nothing after the record on its way: it waits for that
// record's answer, and the next sale waits for the next start.
TEST_F(SyncQuit, NothingMoreIsPostedOnceTheWindowWasClosed) {
  addClosedSale("001", 5);
  addClosedSale("001", 6);
  openWindow(shell::QuitGuard::kDefaultBound, [this] {
    return (sale("001", 5).estado + sale("001", 6).estado).toStdString();
  });
  backendtest::HeldAnswer answer(Reply::json(Json{{"success", true}, {"mensaje", "Venta registrada"}}));
  postOnItsWay(fakebackend::kSaleUploadPath, answer);
  EXPECT_FALSE(window->close()) << "the window closed while the post was on its way";
  ASSERT_NE(waitingText(), nullptr);
  answer.release();
  ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
  ASSERT_TRUE(waitUntil([&] { return !service->isSyncing(); }));
  EXPECT_EQ(fake.requestsTo(fakebackend::kSaleUploadPath).size(), 1u);
  // When the window closed, the sale posted had its answer stored, the other waited.
  ASSERT_TRUE(atEnd.has_value());
  EXPECT_TRUE(*atEnd == "EP" || *atEnd == "PE") << *atEnd;
  const QStringList states{sale("001", 5).estado, sale("001", 6).estado};
  EXPECT_EQ(states.count("E"), 1) << states.join(',').toStdString();
  EXPECT_EQ(states.count("P"), 1) << states.join(',').toStdString();
}

// Runs `action` once, right after the sale's post left: on a precise timer
// started as the post is made, which is due before any time-out of the post
// (started later, and longer) and fires first however late the thread runs.
struct AsTheSaleLeaves : backend::Interceptor {
  void onRequest(backend::RequestOptions& request) override {
    if (!action || !request.path.endsWith(QString::fromLatin1(fakebackend::kSaleUploadPath))) return;
    QTimer::singleShot(std::chrono::milliseconds(1), Qt::PreciseTimer, std::exchange(action, {}));
  }
  std::function<void()> action;
};

// However the post on its way ended, the log says it in its own words: an
// answer stored, no answer within the client's own time-out (a post is not
// repeated after it), and a hold whose holder said nothing.
TEST_F(SyncQuit, EachEndingOfThePostOnItsWayIsLoggedInItsOwnWords) {
  backend::configureCommonInterceptors(*http, backend::SessionHeaderHook::Identity::KeepWhenMissing);
  const auto saleTimeout = std::make_shared<ReceiveTimeoutOf>(QStringLiteral("Cxcp25/saveRegistro"),
                                                              backend::kServiceTimeout);
  const auto leaving = std::make_shared<AsTheSaleLeaves>();
  http->interceptors().insert(http->interceptors().begin(), {leaving, saleTimeout});
  const QString stored = QStringLiteral("el envío en camino recibió su respuesta y quedó guardado");
  const struct {
    const char* name;
    bool post;  // else a bare hold stands for a holder that says nothing
    backend::Millis clientTimeout;
    bool answered;  // the back end answers once the quit waits
    const char* atEnd;
    QString logged;
  } cases[] = {
      {"answered and stored", true, backend::kServiceTimeout, true, "E Venta registrada", stored},
      {"no answer within the client's time-out", true, backend::Millis(300), false,
       "# Sin conexión con el servidor. La venta se reintentará automáticamente.",
       QStringLiteral("el envío en camino no recibió respuesta del servidor (sin conexión o fuera de tiempo); el "
                      "próximo inicio enviará de nuevo ese registro")},
      {"a holder that says nothing", false, backend::kServiceTimeout, false, "P ",
       QStringLiteral("el envío en camino terminó sin decir si su respuesta quedó guardada")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    freshRun();
    addClosedSale("001", 5);
    saleTimeout->timeout = c.clientTimeout;
    openWindow(shell::QuitGuard::kDefaultBound);
    backendtest::HeldAnswer answer(Reply::json(Json{{"success", true}, {"mensaje", "Venta registrada"}}));
    std::optional<platform::ProgramQuit::Hold> bare;
    std::optional<bool> closed;
    if (c.post) {
      fake.on("POST", fakebackend::kSaleUploadPath, answer.handler());
      leaving->action = [&] { closed = window->close(); };
      cycle.emplace(service->syncAll(ref()));
      ASSERT_TRUE(waitUntil([&] { return closed && fake.requestsTo(fakebackend::kSaleUploadPath).size() == 1; }));
    } else {
      bare.emplace();
      closed = window->close();
    }
    EXPECT_EQ(closed, false) << "the window closed while the post was on its way";
    ASSERT_NE(waitingText(), nullptr);
    if (c.answered) answer.release();
    bare.reset();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(atEnd, c.atEnd);
    EXPECT_TRUE(home.logged(c.logged)) << home.logLines().join(QLatin1Char('\n')).toStdString();
    if (c.logged != stored) {
      EXPECT_FALSE(home.logged(stored));
    }
    EXPECT_TRUE(home.logged(QStringLiteral("no queda ningún envío en camino; el programa se cierra")));
    answer.release();
    EXPECT_TRUE(waitUntil([&] { return !service->isSyncing(); }));
  }
}

// What the back end accepted and the disk has no room for (accepted while the
// quit waits, or before it) keeps the window under its cover, which asks for
// room, within the same bound: once the state is stored the window closes,
// and the next start posts nothing again. A second close ends now, as while
// a post is on its way. An answer that is no acceptance is not waited for.
TEST_F(SyncQuit, WhatTheBackEndAcceptedWaitsForRoomOnTheDiskUnderTheCover) {
  VX_NEEDS_FULL_DISK();
  const testsupport::KeptStatesScope kept;  // tried again only where a case says
  enum class Then { roomComes, endNow, staysFull };
  const Json accepted{{"success", true}, {"mensaje", "Venta registrada"}};
  const Json refused{{"success", false}, {"mensaje", "Cliente no existe"}};
  const QString room = QStringLiteral("Libere espacio en el disco antes de cerrar el programa");
  const struct {
    const char* name;
    std::optional<Json> answer;  // of the post on its way; none: accepted before the close, its state kept
    Then then;
    std::chrono::milliseconds bound;
    bool waitsForRoom;
    const char* atEnd;
    std::vector<QString> logged;
  } cases[] = {
      {"accepted while the quit waits", accepted, Then::roomComes, shell::QuitGuard::kDefaultBound, true,
       "E Venta registrada",
       {QStringLiteral("el servidor aceptó el envío en camino, pero su estado aún no se puede guardar en este equipo"),
        QStringLiteral("se espera a que haya espacio en el disco"),
        QStringLiteral("lo que el servidor aceptó quedó guardado; el programa se cierra")}},
      {"accepted before the close", std::nullopt, Then::roomComes, shell::QuitGuard::kDefaultBound, true,
       "E Venta registrada",
       {QStringLiteral("se espera a que haya espacio en el disco"),
        QStringLiteral("lo que el servidor aceptó quedó guardado; el programa se cierra")}},
      {"ended now by a second close", accepted, Then::endNow, shell::QuitGuard::kDefaultBound, true, "P ",
       {QStringLiteral("se cierra sin esperar a que haya espacio en el disco; el próximo inicio enviará de nuevo lo "
                       "que el servidor aceptó")}},
      {"no room within the bound", std::nullopt, Then::staysFull, std::chrono::seconds(1), true, "P ",
       {QStringLiteral("no hubo espacio en el disco en 1 s para guardar lo que el servidor aceptó; el programa se "
                       "cierra y el próximo inicio enviará de nuevo lo que el servidor aceptó")}},
      {"refused, the refusal not stored", refused, Then::staysFull, shell::QuitGuard::kDefaultBound, false, "P ",
       {QStringLiteral("el envío en camino recibió su respuesta, pero no se pudo guardar; el próximo inicio enviará "
                       "de nuevo ese registro")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db::KeptStates::setRetryIntervalForTests(std::chrono::hours(1));
    freshRun();
    std::optional<backendtest::HeldAnswer> answer;
    if (c.answer) {
      addClosedSale("001", 5);
      openWindow(c.bound);
      answer.emplace(Reply::json(*c.answer));
      postOnItsWay(fakebackend::kSaleUploadPath, *answer);
      EXPECT_FALSE(window->close());
    } else {
      testsupport::keepASaleAcceptedWhileTheDiskWasFull(*database, QStringLiteral("001"), 5);
      openWindow(c.bound);
    }
    {
      testsupport::FullDisk full(1);
      if (answer) {
        answer->release();
      } else {
        EXPECT_FALSE(window->close());
      }
      if (c.waitsForRoom) {
        ASSERT_TRUE(waitUntil([&] { return waitingText() && qobject_cast<QLabel*>(waitingText())->text() == room; }));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("quitWaitingDetail"))->text(),
                  QStringLiteral("El servidor aceptó un envío, pero no hay espacio para guardar su estado en este "
                                 "equipo. El programa se cerrará en cuanto se guarde."));
      }
      if (c.then == Then::endNow) {
        EXPECT_FALSE(window->close());
        ASSERT_NE(question(), nullptr);
        EXPECT_TRUE(question()->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text().startsWith(
            QStringLiteral("El servidor aceptó un envío, pero no hay espacio en el disco para guardar su estado")));
        question()->findChild<QPushButton*>(QStringLiteral("dialogButton1"))->click();
      }
      if (c.then != Then::roomComes) {
        ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 60000));
      }
      // A write that fitted in a file's old room asked to store what is kept:
      // that try comes while the disk is still full.
      QCoreApplication::processEvents();
    }
    if (c.then == Then::roomComes) {
      EXPECT_TRUE(window->isVisible());
      db::KeptStates::setRetryIntervalForTests(std::chrono::milliseconds(50));
      ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    }
    EXPECT_EQ(atEnd, c.atEnd);
    for (const QString& line : c.logged) EXPECT_TRUE(home.logged(line)) << line.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !service->isSyncing(); }));
    if (c.then == Then::roomComes) {
      restart();
      startAndWait();
      EXPECT_EQ(sale("001", 5).estado, QStringLiteral("E"));
      EXPECT_EQ(fake.requestsTo(fakebackend::kSaleUploadPath).size(), c.answer ? 1u : 0u);
    }
  }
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
    freshRun();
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
