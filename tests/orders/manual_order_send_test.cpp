// "Enviar" on the dashboard: the claim shared with the synchronisation, the
// payload shared with it, and every outcome with the state it leaves.
#include "orders_fixture.h"

#include "backend/sync/order_payload.h"
#include "backend/sync/sync_store.h"
#include "db/order_claim.h"
#include "orders/manual_order_send.h"

#include "support/full_disk.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace orderstest {
namespace {

using orders::ManualOrderSend;

// Sends stored orders by hand to a fake back end and checks the row, the notice and the number of
// requests after each outcome. An order starts as "P", stands at "E" while a sender has it, and
// ends as "X" once accepted; the tests follow these states through the database and not through
// the sender. SetUp adds the customer that every order here refers to, and gives the sender two
// refresh hooks that only count their calls. The disk and logout-like timing is controlled by
// holding an answer back until the test releases it.
class ManualOrderSendTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    addCustomer("0911");
    sender = std::make_unique<ManualOrderSend>(
        database, api,
        ManualOrderSend::Hooks{.refreshList = [this]() -> QCoro::Task<void> {
                                 ++listRefreshes;
                                 co_return;
                               },
                               .refreshAll = [this]() -> QCoro::Task<void> {
                                 ++fullRefreshes;
                                 co_return;
                               }});
  }

  void addOrder(qint64 id, const QString& estado, bool withLines = true) {
    const QDateTime now = QDateTime::currentDateTime();
    database->upsert(database->ordenes(),
                     db::Ordene{.empresaId = "001", .id = id, .noorden = QString::number(id),
                                .fecha = QDateTime(QDate(2025, 3, 7), QTime(10, 0)), .cliente = "0911",
                                .vendedor = "V01", .puntoentrega = "Av. 1", .ruta = "RUTA01", .estado = estado,
                                .updatedAt = now}
                         .toCompanion());
    if (!withLines) return;
    // An upsert, because tests delete from ordenes only and then add order 7 again, when its line
    // may still be stored.
    database->upsert(database->ordenes1(),
                     db::Ordenes1Data{.empresaId = "001", .id = id, .linea = 1, .producto = "P1", .cantidad = 10,
                                      .precio = 10, .descuento = 10, .subtotal = 100, .porcentajeIva = 15,
                                      .updatedAt = now}
                         .toCompanion());
  }
  // The id finds the row, while shown only appears in the texts; that is why notices say 000007
  // although the stored number is "7".
  void send(qint64 id, const QString& shown = "000007") { runTask(sender->enviarOrdenIndividual(id, "001", shown)); }
  db::Ordene stored(qint64 id) {
    auto& t = database->ordenes();
    // Throws when there is no such row, so a case whose order is gone must not call it.
    return database->select(t).where(t.empresaId.eq("001") && t.id.eq(id)).get().at(0);
  }
  void answerSave(const Reply& reply) { fake.answer("POST", ordersPath("/saveRegistro"), reply); }
  const platform::Notice& lastNotice() const { return notices->shown.back(); }

  std::unique_ptr<ManualOrderSend> sender;
  int listRefreshes = 0;
  int fullRefreshes = 0;
};

TEST_F(ManualOrderSendTest, AcceptedOrderIsMarkedSentWithTheSharedPayload) {
  addOrder(7, "P");
  // Built before the send, which changes the state and the number of the row that the payload is
  // made from.
  const Json expected = backend::orderUploadPayload(*database, stored(7), database->select(database->ordenes1()).get());
  answerSave(Reply::json(Json{{"success", true}, {"documento", 123}}));
  bool sawProgress = false;
  QObject::connect(sender.get(), &ManualOrderSend::changed, [&] {
    // Looked at from inside the signal, because the progress text matters only while the send runs
    // and send returns when that is over.
    if (sender->isSending()) sawProgress = sender->progressText() == "Enviando orden 000007...";
  });
  send(7);
  const auto posted = fake.requestsTo(ordersPath("/saveRegistro"));
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].json(), expected);
  // The comparison above would also hold if both sides were wrong alike, so one value is fixed
  // here: customer 0911 goes out as C0911.
  EXPECT_EQ(posted[0].json()["txtcliente"], "C0911");
  EXPECT_EQ(stored(7).estado, "X");
  // The back end answers with the number 123 and the row keeps it as text, in place of the old
  // "7".
  EXPECT_EQ(stored(7).noorden, "123");
  EXPECT_EQ(lastNotice().message, "Orden 000007 enviada exitosamente\nDocumento: 123");
  EXPECT_EQ(lastNotice().background, ManualOrderSend::kGreen);
  EXPECT_EQ(lastNotice().durationMs, 3000);
  EXPECT_TRUE(sawProgress);
  EXPECT_FALSE(sender->isSending());
  EXPECT_EQ(fullRefreshes, 1);
}

TEST_F(ManualOrderSendTest, EveryOtherAnswerPutsTheOrderBack) {
  struct Case {
    const char* name;
    std::optional<Reply> reply;  // none: nothing listens
    const char* estado;
    const char* noorden;
    const char* message;  // the start of the notice
    QColor color;
  };
  // The order becomes "X" only where the status is 200 and success is the JSON value true. The
  // text "true", a list and a status of 201 all put it back to "P", so it can be sent again. An
  // absent or empty document leaves the old number, since there is nothing to replace it with.
  const Case cases[] = {
      {"accepted without document keeps the number", Reply::json(Json{{"success", true}}), "X", "7",
       "Orden 000007 enviada exitosamente", ManualOrderSend::kGreen},
      {"accepted with an empty document", Reply::json(Json{{"success", true}, {"documento", ""}}), "X", "7",
       "Orden 000007 enviada exitosamente", ManualOrderSend::kGreen},
      {"success as text is a refusal", Reply::json(Json{{"success", "true"}}), "P", "7",
       "Error al enviar orden: Error desconocido", ManualOrderSend::kRed},
      {"refusal with a message", Reply::json(Json{{"success", false}, {"mensaje", "Cliente bloqueado"}}), "P", "7",
       "Error al enviar orden: Cliente bloqueado", ManualOrderSend::kRed},
      {"a JSON list", Reply::json(Json::array({Json{{"success", true}}})), "P", "7",
       "Error al enviar orden: Formato inesperado", ManualOrderSend::kRed},
      {"status 201", Reply::json(Json{{"success", true}}, 201), "P", "7", "Error al enviar orden: Error HTTP: 201",
       ManualOrderSend::kRed},
      {"status 500", Reply::json(Json{{"message", "x"}}, 500), "P", "7", "Error inesperado: ", ManualOrderSend::kRed},
      {"nothing listens", std::nullopt, "P", "7", "Error inesperado: ", ManualOrderSend::kRed},
  };
  for (const Case& c : cases) {
    database->rawExecute("DELETE FROM ordenes");
    addOrder(7, "P");
    if (c.reply) {
      answerSave(*c.reply);
      backend::AppConfig::set(base(), base());
    } else {
      // An address where nothing listens, so the request fails without any HTTP answer.
      const QString closed = QString::fromStdString(backendtest::FakeBackend::closedOrigin()) + "/";
      backend::AppConfig::set(closed, closed);
      // Clearing the container makes it build the API service anew for the changed address. The
      // sender holds the old service, so it is replaced as well, here without hooks. It stays in
      // use afterwards, so a case with a reply has to come before this one in the table.
      platform::ProviderContainer::root().clear();
      sender = std::make_unique<ManualOrderSend>(database, platform::ProviderContainer::root().read(backend::apiServiceProvider),
                                                 ManualOrderSend::Hooks{});
    }
    send(7);
    EXPECT_EQ(stored(7).estado, c.estado) << c.name;
    EXPECT_EQ(stored(7).noorden, c.noorden) << c.name;
    // Only the start is compared, because after "Error inesperado: " comes the text of the failure
    // itself.
    EXPECT_TRUE(lastNotice().message.startsWith(QString::fromUtf8(c.message)))
        << c.name << ": " << lastNotice().message.toStdString();
    // The line break belongs to the document line, and none of these answers brings a document
    // number.
    EXPECT_EQ(lastNotice().message.contains('\n'), false) << c.name;
    EXPECT_EQ(lastNotice().background, c.color) << c.name;
    EXPECT_FALSE(sender->isSending()) << c.name;
  }
}

TEST_F(ManualOrderSendTest, AnOrderNotClaimedHereIsNotSentNorReleased) {
  struct Case {
    const char* name;
    std::optional<const char*> estado;  // none: no row
    const char* message;
  };
  // The state found when the order is about to be taken selects the text: "E" means another sender
  // has it, "X" that it is done, and no row that it is gone.
  const Case cases[] = {
      {"being sent by the synchronisation", "E", "La orden 000007 ya se está enviando. Espere un momento."},
      {"already sent", "X", "La orden 000007 ya fue enviada."},
      {"gone", std::nullopt, "La orden 000007 ya no está disponible para envío manual."},
  };
  for (const Case& c : cases) {
    database->rawExecute("DELETE FROM ordenes");
    if (c.estado) addOrder(7, *c.estado);
    send(7);
    EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.message)) << c.name;
    EXPECT_EQ(lastNotice().background, ManualOrderSend::kOrange) << c.name;
    if (c.estado) {
      EXPECT_EQ(stored(7).estado, *c.estado) << c.name;  // an "E" of the other sender stays "E"
    }
  }
  // One refresh for each of the three refusals, so that the list shows the state that stopped the
  // send.
  EXPECT_EQ(listRefreshes, 3);
  EXPECT_TRUE(fake.requestsTo(ordersPath("/saveRegistro")).empty());
}

TEST_F(ManualOrderSendTest, AnOrderWithoutLinesGoesBackToPending) {
  addOrder(7, "P", false);
  send(7);
  EXPECT_EQ(lastNotice().message, "Error: Orden sin líneas de detalle");
  // The order must not be left at "E": a later "Enviar" would then be told that it is already
  // being sent.
  EXPECT_EQ(stored(7).estado, "P");
  EXPECT_TRUE(fake.requestsTo(ordersPath("/saveRegistro")).empty());
}

TEST_F(ManualOrderSendTest, AFullDiskIsSaidInItsWordsAndAnAcceptedOrderIsNeverSentAgain) {
  VX_NEEDS_FULL_DISK();
  const QString notStored = QStringLiteral(
      "Orden 000007 enviada exitosamente, pero no se pudo guardar su estado en este equipo. Libere espacio en el "
      "disco antes de cerrar el programa: su estado se guardará en cuanto haya espacio; si el programa se cierra "
      "antes, la orden se enviará de nuevo.");
  const QString notSent = QStringLiteral(
      "No se pudo enviar la orden 000007 en este equipo. Revise el espacio libre del disco e intente de nuevo.");
  // The disk fills at one of two moments. Before the order is taken, nothing may be sent and the
  // row stays "P". After the back end has accepted it, the result cannot be written, so the row
  // stays "E" although the order counts as sent.
  const struct {
    const char* name;
    bool fullBeforeTheClaim;  // else: full when the back end's answer arrives
    const QString& said;
    QColor color;
    const char* estado;  // right after the send
    std::size_t posts;
  } cases[] = {
      {"full before the order is taken", true, notSent, ManualOrderSend::kRed, "P", 0},
      {"full when the back end accepts it", false, notStored, ManualOrderSend::kOrange, "E", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    database->rawExecute("DELETE FROM ordenes");
    fake.clearLog();
    // A new one for each case, since the answer of the previous case has already been released.
    backendtest::HeldAnswer answer(Reply::json(Json{{"success", true}, {"documento", 123}}));
    fake.on("POST", ordersPath("/saveRegistro"), answer.handler());
    addOrder(7, "P");
    {
      // Optional, so that the disk can fill at either moment; leaving the block ends the shortage
      // before the second send.
      std::optional<testsupport::FullDisk> full;
      if (c.fullBeforeTheClaim) full.emplace(1);
      // Started without waiting for its end, because the disk has to fill while the send is under
      // way.
      auto sending = sender->enviarOrdenIndividual(7, "001", "000007");
      if (!c.fullBeforeTheClaim) {
        // A request that has arrived means the order was already taken and marked "E", so the full
        // disk meets only the write after the answer.
        ASSERT_TRUE(testsupport::waitUntil([&] { return fake.requestsTo(ordersPath("/saveRegistro")).size() == 1; }));
        full.emplace(1);
      }
      // In the first case no request is waiting yet; the release lets the second "Enviar" get its
      // answer at once.
      answer.release();
      runTask(std::move(sending));
    }
    EXPECT_EQ(lastNotice().message.toStdString(), c.said.toStdString());
    EXPECT_EQ(lastNotice().background, c.color);
    EXPECT_EQ(stored(7).estado, c.estado);
    EXPECT_EQ(fake.requestsTo(ordersPath("/saveRegistro")).size(), c.posts);
    // A second "Enviar" finds the accepted order sent, and what the back end
    // answered is stored once the database takes a write.
    send(7);
    // Both cases end at one request: 0 + 1 where the first send never left, and 1 + 0 where it was
    // accepted and must not be repeated.
    EXPECT_EQ(fake.requestsTo(ordersPath("/saveRegistro")).size(), c.posts + (c.fullBeforeTheClaim ? 1 : 0));
    if (!c.fullBeforeTheClaim) {
      EXPECT_EQ(lastNotice().message, QStringLiteral("La orden 000007 ya fue enviada."));
    }
    // Waited for, because in the accepted case no further send does this write; it follows by
    // itself once there is space.
    EXPECT_TRUE(testsupport::waitUntil([&] { return stored(7).estado == "X"; }));
    EXPECT_EQ(stored(7).noorden, "123");
  }
}

}  // namespace
}  // namespace orderstest
