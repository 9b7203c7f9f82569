// The program's quit while the cash close's post is on its way: the close of
// the window waits for the close's answer and stores it (the till's sales
// stamped with the close number) as it waits for an upload's; once the quit
// began no close starts; a close whose answer never came stays as
// unanswered for the next start.
#include "cash_close_fixture.h"

#include "pos/cash_close/close_ticket.h"

#include "platform/program_quit.h"
#include "platform/prompt_dialog.h"
#include "pos/cash_close/unanswered_closes.h"
#include "shell/quit_guard.h"
#include "support/hide_watch.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace cashclosetest {
namespace {

using backendtest::HeldAnswer;
using testsupport::HideWatch;
using testsupport::waitUntil;

class CashCloseQuit : public CashCloseTest {
 protected:
  void SetUp() override {
    CashCloseTest::SetUp();
    // The ticket is no matter here.
    CierreController::setDefaultTicketPrinter([](db::AppDatabase&, Json, Json) -> QCoro::Task<void> { co_return; });
  }
  void TearDown() override {
    CierreController::setDefaultTicketPrinter(pos::printCloseTicket);
    CashCloseTest::TearDown();
  }
  std::unique_ptr<CierreController> newController() {
    return std::make_unique<CierreController>(platform::ProviderContainer::root().read(backend::apiServiceProvider),
                                              *database);
  }

  // What the till holds when the window closes: the sale's close number and
  // the unanswered closes of the till.
  struct AtEnd {
    qint64 nocierre = -1;
    std::size_t unanswered = 0;
    bool operator==(const AtEnd&) const = default;
  };

  void openWindow() {
    window = std::make_unique<QWidget>();
    window->resize(800, 600);
    new shell::QuitGuard(window.get(), window.get());
    new HideWatch(*window, [this] {
      atEnd = AtEnd{stored(1).nocierre, pos::UnansweredCloses::of("001", "002").size()};
    });
    window->show();
  }
  // The close's post on its way, its answer held by `answer`.
  void closeOnItsWay(const HeldAnswer& answer) {
    fake.on("POST", "/Cxcp25/Cierre", answer.handler());
    closer = newController();
    runTask(closer->loadAll());
    closer->setEfectivoText("1,250.50");
    closing.emplace(closer->procesarCierre());
    ASSERT_TRUE(waitUntil([&] { return fake.requestsTo("/Cxcp25/Cierre").size() == 1; }));
  }
  QLabel* cover() const { return window->findChild<QLabel*>(QStringLiteral("quitWaitingText")); }
  QDialog* question() const {
    for (auto* dialog : window->findChildren<QDialog*>(QStringLiteral("quitQuestion"))) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  }

  std::unique_ptr<QWidget> window;
  std::unique_ptr<CierreController> closer;
  std::optional<QCoro::Task<Json>> closing;
  std::optional<AtEnd> atEnd;
};

// The close of the window while "Procesar" waits: the cover shows, the
// close's answer is stored (the sales stamped, nothing left unanswered), then
// the window closes; a second close asks, as for an upload, and ending now
// leaves the close unanswered, with the log naming it; a post that gets no
// answer leaves it unconfirmed, and the quit's log says so in the close's
// words (it is not posted again). Once the quit began, no close is posted.
TEST_F(CashCloseQuit, TheQuitWaitsForTheClosesAnswerToBeStored) {
  const struct {
    const char* name;
    bool endNow;
    Reply reply;
    AtEnd atEnd;
    const char* quitLog;
  } cases[] = {
      {"the answer comes", false, Reply::json(report), {57, 0}, "el envío en camino recibió su respuesta y quedó guardado"},
      {"a second close ends now", true, Reply::json(report), {0, 1}, nullptr},
      {"no answer comes", false, Reply::dropped(), {0, 1},
       "el cierre de caja en camino quedó sin confirmar (caja 002, fecha %1, efectivo $1250.50); la pantalla de "
       "cierre lo indica hasta el próximo cierre procesado"},
  };
  const QString onItsWay = QStringLiteral("[CIERRE] El programa se cierra con un cierre de caja en camino (caja 002, "
                                          "fecha %1, efectivo $1250.50): se espera su respuesta.")
                               .arg(QDate::currentDate().toString("yyyy-MM-dd"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    home.clearLog();
    fake.clearLog();
    database->deleteWhere(database->ventasp(), database->ventasp().empresaId.eq("001"));
    sale({.id = 1, .estado = "E"});
    pos::UnansweredCloses::clear("001", "002");
    atEnd.reset();
    openWindow();
    HeldAnswer answer(c.reply);
    closeOnItsWay(answer);

    EXPECT_FALSE(window->close()) << "the window closed while the close's post was on its way";
    ASSERT_TRUE(window->isVisible());
    ASSERT_NE(cover(), nullptr);
    EXPECT_TRUE(cover()->isVisible());
    EXPECT_EQ(cover()->text(), QStringLiteral("Terminando un envío al servidor..."));
    EXPECT_TRUE(home.logged(onItsWay));
    if (c.endNow) {
      EXPECT_FALSE(window->close());
      ASSERT_NE(question(), nullptr);
      question()->findChild<QPushButton*>(QStringLiteral("dialogButton1"))->click();  // "Cerrar ahora"
    } else {
      answer.release();
    }
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(atEnd, c.atEnd);
    if (c.quitLog) {
      EXPECT_TRUE(home.logged(QStringLiteral("[MyApp] Cierre del programa: ") +
                              QString::fromUtf8(c.quitLog).arg(QDate::currentDate().toString("yyyy-MM-dd"))));
    }

    if (c.endNow) {
      // The program ends without the answer: the log names the close left unanswered.
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
      QCoreApplication::exec();
      EXPECT_TRUE(home.logged(QStringLiteral("[CIERRE] El programa terminó sin la respuesta del cierre de caja (caja "
                                             "002, fecha %1, efectivo $1250.50).")
                                  .arg(QDate::currentDate().toString("yyyy-MM-dd"))));
      answer.release();
    }
    EXPECT_EQ(runTask(std::move(*closing))["ok"], !c.reply.dropUnanswered);
    closing.reset();
    // The quit began: the screen's "Procesar" posts nothing more.
    EXPECT_EQ(runTask(closer->procesarCierre()),
              (Json{{"ok", false}, {"message", "El programa se está cerrando: el cierre de caja no se envió."}}));
    EXPECT_EQ(fake.requestsTo("/Cxcp25/Cierre").size(), 1u);
    EXPECT_EQ(platform::ProgramQuit::instance().holds(), 0);
  }
}

// A close whose screen is left while its answer is on its way: the answer is
// stored all the same, and the quit waits for it meanwhile.
TEST_F(CashCloseQuit, TheAnswerIsStoredWhenTheControllerGoesBeforeItComes) {
  sale({.id = 1, .estado = "E"});
  HeldAnswer answer(Reply::json(report));
  fake.on("POST", "/Cxcp25/Cierre", answer.handler());
  auto gone = newController();
  runTask(gone->loadAll());
  auto closing = gone->procesarCierre();
  ASSERT_TRUE(waitUntil([&] { return fake.requestsTo("/Cxcp25/Cierre").size() == 1; }));
  gone.reset();
  EXPECT_EQ(platform::ProgramQuit::instance().holds(), 1);
  answer.release();
  runTask(std::move(closing));
  EXPECT_EQ(stored(1).nocierre, 57);
  EXPECT_TRUE(pos::UnansweredCloses::of("001", "002").empty());
  EXPECT_EQ(platform::ProgramQuit::instance().holds(), 0);
}

}  // namespace
}  // namespace cashclosetest
