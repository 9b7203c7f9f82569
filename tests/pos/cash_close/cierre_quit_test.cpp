// The program's quit while the cash close's post is on its way: the close of
// the window waits for the close's answer and stores it (the till's sales
// stamped with the close number) as it waits for an upload's; once the quit
// began no close starts; a close whose answer never came stays as
// unanswered for the next start.
#include "cash_close_fixture.h"

#include "pos/cash_close/close_ticket.h"

#include "db/kept_states.h"
#include "platform/key_value_store.h"
#include "platform/program_quit.h"
#include "platform/prompt_dialog.h"
#include "pos/cash_close/unanswered_closes.h"
#include "shell/quit_guard.h"
#include "support/full_disk.h"
#include "support/hide_watch.h"
#include "support/kept_states_scope.h"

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

  void openWindow(std::chrono::milliseconds bound = shell::QuitGuard::kDefaultBound) {
    window = std::make_unique<QWidget>();
    window->resize(800, 600);
    new shell::QuitGuard(window.get(), window.get(), bound);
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
  QString questionText() const { return question()->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(); }
  void endNow() { question()->findChild<QPushButton*>(QStringLiteral("dialogButton1"))->click(); }

  // The till's database in a file, so that a full disk reaches it.
  void databaseInAFile() {
    database = std::make_shared<db::AppDatabase>(db::Connection::file(home.documents() + "/cierre.db"));
    user("ana", "002");
  }
  // The program again over the same files: what the last run kept only in
  // memory is gone.
  void restart() {
    const QString file = database->connection().path();
    db::KeptStates::forgetRunForTests();
    closer.reset();
    database.reset();
    platform::KeyValueStore::start();
    database = std::make_shared<db::AppDatabase>(db::Connection::file(file));
  }
  // What the cash-close screen of a new run says about the till's earlier closes.
  QString screenSays() {
    closer = newController();
    runTask(closer->loadAll());
    return pos::UnansweredCloses::noticeTitle(closer->unansweredCloses()) + QStringLiteral(": ") +
           pos::UnansweredCloses::noticeText(closer->unansweredCloses());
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

// A second close and the end of the quit's bound say what becomes of each
// send on its way in its holder's words: an upload's record is posted again
// by the next start; a cash close is never posted again, it stays
// unconfirmed.
TEST_F(CashCloseQuit, EachHolderSaysWhatBecomesOfItsSendIfTheQuitEndsFirst) {
  const QString upload = QStringLiteral("ese registro se enviará de nuevo la próxima vez que se inicie el programa");
  const QString uploadLog = QStringLiteral("el próximo inicio enviará de nuevo ese registro");
  const QString close = QStringLiteral("el cierre de caja en camino quedará sin confirmar y la pantalla de cierre lo "
                                       "indicará hasta el próximo cierre procesado");
  const QString closeLog = QStringLiteral("el cierre de caja en camino (caja 002, fecha %1, efectivo $1250.50) queda "
                                          "sin confirmar; la pantalla de cierre lo indica hasta el próximo cierre "
                                          "procesado")
                               .arg(QDate::currentDate().toString("yyyy-MM-dd"));
  const struct {
    const char* name;
    bool anUpload;
    bool aClose;
    QString question;  // after "Si cierra ahora, "
    QString log;       // at the end of the quit's line
  } cases[] = {
      {"an upload", true, false, upload, uploadLog},
      {"the cash close", false, true, close, closeLog},
      {"both", true, true, upload + QStringLiteral(" y ") + close, uploadLog + QStringLiteral(" y ") + closeLog},
  };
  sale({.id = 1, .estado = "E"});
  for (const auto& c : cases) {
    for (const bool endNowAsked : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (endNowAsked ? ", ended now" : ", the bound passed"));
      home.clearLog();
      fake.clearLog();
      openWindow(endNowAsked ? shell::QuitGuard::kDefaultBound : std::chrono::seconds(1));
      std::optional<platform::ProgramQuit::Hold> uploading;
      if (c.anUpload) uploading.emplace();
      HeldAnswer answer(Reply::json(report));
      if (c.aClose) closeOnItsWay(answer);
      EXPECT_FALSE(window->close());
      ASSERT_NE(cover(), nullptr);
      if (endNowAsked) {
        EXPECT_FALSE(window->close());
        ASSERT_NE(question(), nullptr);
        EXPECT_EQ(questionText(), QStringLiteral("Se está terminando un envío al servidor. Si cierra ahora, ") +
                                      c.question + QStringLiteral(". ¿Desea cerrar ahora?"));
        endNow();
      }
      ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 60000));
      const QString line =
          endNowAsked ? QStringLiteral("se cierra sin esperar la respuesta del servidor a un envío en camino; ")
                      : QStringLiteral("el servidor no respondió en 1 s a un envío en camino; el programa se cierra y ");
      EXPECT_TRUE(home.logged(QStringLiteral("[MyApp] Cierre del programa: ") + line + c.log))
          << home.logLines().join(QLatin1Char('\n')).toStdString();
      answer.release();
      if (closing) runTask(std::move(*closing));
      closing.reset();
    }
  }
}

// The close's answer comes while the disk has no room for its number: the
// number is not lost. The quit waits for room under its cover, in the
// close's own words, and the sales take the number once there is room;
// ended before, the close's entry keeps the number where the disk took it
// (its small file had room, the database none), and a later start says that
// the back end processed the close and stamps the sales once it can. On a
// disk with no room at all only the log of that run has the number.
TEST_F(CashCloseQuit, AClosesNumberTheDiskHasNoRoomForIsKeptAndWrittenOnceThereIsRoom) {
  VX_NEEDS_FULL_DISK();
  const testsupport::KeptStatesScope kept;
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  const QString close57 = QStringLiteral("cierre de caja 57 (caja 002, fecha %1, efectivo $1250.50)").arg(today);
  const struct {
    const char* name;
    std::uint64_t room;  // what a file may still take: 1 none, 4096 a small file but not the database's log
    bool endNow;         // "Cerrar ahora" while the quit waits for room; else room comes
    const char* nextStart;  // what the cash-close screen of the next start says while the disk is full
  } cases[] = {
      {"room comes while the quit waits", 1, false, nullptr},
      {"ended now, the number in the close's entry", 4096, true,
       "Ventas sin número de cierre: El servidor procesó el cierre 57 de la caja 002 enviado el "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db::KeptStates::setRetryIntervalForTests(std::chrono::hours(1));
    databaseInAFile();
    home.clearLog();
    database->deleteWhere(database->ventasp(), database->ventasp().empresaId.eq("001"));
    sale({.id = 1, .estado = "E"});
    sale({.id = 2, .estado = "E", .nocierre = 56});
    pos::UnansweredCloses::clear("001", "002");
    openWindow();
    HeldAnswer answer(Reply::json(report));
    closeOnItsWay(answer);
    EXPECT_FALSE(window->close());
    {
      testsupport::FullDisk full(c.room);
      answer.release();
      ASSERT_TRUE(waitUntil([&] {
        return cover() && cover()->text() == QStringLiteral("Libere espacio en el disco antes de cerrar el programa");
      }));
      EXPECT_TRUE(home.logged(QStringLiteral("[CIERRE] Cierre de caja 57 procesado (caja 002, fecha %1, efectivo "
                                             "$1250.50); sus ventas aún no se pueden marcar con ese número en este "
                                             "equipo")
                                  .arg(today)));
      EXPECT_TRUE(home.logged(QStringLiteral("[MyApp] Cierre del programa: el servidor procesó el ") + close57 +
                              QStringLiteral(", pero sus ventas aún no se pueden marcar con ese número en este equipo")));
      EXPECT_EQ(runTask(std::move(*closing))["ok"], true);
      closing.reset();
      // A second close asks in the close's words: nothing is posted again.
      EXPECT_FALSE(window->close());
      ASSERT_NE(question(), nullptr);
      EXPECT_EQ(questionText(),
                QStringLiteral("El servidor aceptó un envío, pero no hay espacio en el disco para guardar su estado en "
                               "este equipo. Si cierra ahora, las ventas del cierre de caja 57 quedarán sin ese número "
                               "en este equipo; la pantalla de cierre lo indicará y las marcará cuando haya espacio. "
                               "¿Desea cerrar ahora?"));
      if (c.endNow) {
        endNow();
        ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
        EXPECT_TRUE(home.logged(QStringLiteral("[MyApp] Cierre del programa: se cierra sin esperar a que haya espacio "
                                               "en el disco; las ventas del ") +
                                close57 +
                                QStringLiteral(" quedan sin ese número en este equipo; la pantalla de cierre lo indica "
                                               "y las marca cuando haya espacio")));
        db::KeptStates::storeAtQuit();
        EXPECT_TRUE(home.logged(QStringLiteral("[DB] Aún no se puede guardar el número del ") + close57 +
                                QStringLiteral(" en sus ventas (al cerrar el programa)")));
        EXPECT_EQ(atEnd, (AtEnd{0, 1}));
      } else {
        question()->findChild<QPushButton*>(QStringLiteral("dialogButton0"))->click();  // "Esperar"
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
      }
    }
    if (c.endNow) {
      // The next start, the disk full again once it opened: the screen says
      // what became of the close, and its sales wait for room.
      restart();
      EXPECT_EQ(stored(1).nocierre, 0);  // the database opened, and read, while there was room
      {
        testsupport::FullDisk full(c.room);
        const QString says = screenSays();
        EXPECT_TRUE(says.startsWith(QString::fromUtf8(c.nextStart))) << says.toStdString();
      }
    }
    // Room: the number reaches the sales within the run, and the quit ends.
    db::KeptStates::setRetryIntervalForTests(std::chrono::milliseconds(50));
    if (c.endNow) {
      ASSERT_TRUE(waitUntil([&] { return pos::UnansweredCloses::of("001", "002").empty(); }));
    } else {
      ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
      EXPECT_EQ(atEnd, (AtEnd{57, 0}));
      EXPECT_TRUE(home.logged("[MyApp] Cierre del programa: lo que el servidor aceptó quedó guardado"));
    }
    EXPECT_TRUE(home.logged(QStringLiteral("[CIERRE] Las ventas del ") + close57 +
                            QStringLiteral(" quedaron marcadas con su número.")));
    // And stays there: the next start finds the sales stamped, the earlier
    // close's untouched, and nothing left to say.
    restart();
    EXPECT_EQ(screenSays(), QStringLiteral(": "));
    EXPECT_EQ(stored(1).nocierre, 57);
    EXPECT_EQ(stored(2).nocierre, 56);
    EXPECT_EQ(fake.requestsTo("/Cxcp25/Cierre").size(), 1u);
    fake.clearLog();
    closer.reset();
  }
}

}  // namespace
}  // namespace cashclosetest
