// The three uploads: every kind of answer and the state letters it leaves.
#include "sync_fixture.h"

#include "backend/http_client_provider.h"
#include "backend/sync/customer_upload.h"
#include "backend/sync/order_upload.h"
#include "backend/sync/sale_upload.h"
#include "backend/sync/sync_error_text.h"
#include "backend/sync/sync_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace synctest {
namespace {

using fakebackend::Reply;

const QString kNoConnection = QString::fromUtf8(backend::kSyncNoConnectionText);
const QString kInvalid = QString::fromUtf8(backend::kSyncInvalidResponseText);
const QString kGeneric = QString::fromUtf8(backend::kSyncGenericText);

// One answer of the back end: a reply, or a refused connection.
struct Answer {
  const char* name;
  std::optional<Reply> reply;  // none: nothing listens
};

std::vector<Answer> answers(const fakebackend::Json& accepted) {
  return {
      {"success true", Reply::json(accepted)},
      {"success as text", Reply::json(fakebackend::Json{{"success", "true"}})},
      {"refused with a message", Reply::json(fakebackend::Json{{"success", false}, {"mensaje", "Cliente bloqueado"}})},
      {"a JSON array", Reply::json(fakebackend::Json::array({accepted}))},
      {"status 201", Reply::json(accepted, 201)},
      {"refused connection", std::nullopt},
      {"JSON text in a string", Reply::jsonInString(accepted)},
      {"status 500", Reply::json(fakebackend::Json{{"message", "Error interno"}}, 500)},
  };
}

class SyncUpload : public SyncFixture {
 protected:
  backend::UploadContext context() {
    store = std::make_unique<backend::SyncStore>(*database);
    // Made once the fixture's session is stored: an owner whose session was never stored stops at its first change.
    if (!owner) owner.emplace("cajero", "001");
    return backend::UploadContext{*store, *http, *owner, [this] { ++progressEvents; }};
  }
  // Points the client at the fake, or at a closed port for a refused connection.
  void answerWith(const char* path, const Answer& answer) {
    if (answer.reply) {
      fake.answer("POST", path, *answer.reply);
      http->options().baseUrl = QString::fromStdString(fake.baseUrl());
    } else {
      http->options().baseUrl = QString::fromStdString(fakebackend::FakeBackend::closedOrigin()) +
                                QString::fromUtf8(fakebackend::kServicePrefix) + "/";
    }
  }
  std::unique_ptr<backend::SyncStore> store;
  std::optional<backend::CycleOwner> owner;  // the fixture's session
  int progressEvents = 0;
};

TEST_F(SyncUpload, SaleAnswersGiveTheirLettersAndTexts) {
  struct Expect {
    const char* letter;
    QString text;
  };
  const fakebackend::Json accepted{{"success", true}, {"mensaje", "Venta registrada"}};
  const std::vector<Answer> rows = answers(accepted);
  const Expect expected[] = {
      {"E", "Venta registrada"},
      {"E", kGeneric},
      {"#", "Cliente bloqueado"},
      {"#", kInvalid},
      {"#", kNoConnection},
      {"#", kNoConnection},
      {"E", "Venta registrada"},
      {"#", "{message: Error interno}"},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    addClosedSale("001", 100 + i, i % 2 ? "#" : "P");
    answerWith(fakebackend::kSaleUploadPath, rows[i]);
    testsupport::runTask(backend::SaleUpload(context()).run(), 20000);
    const db::VentaspData stored = sale("001", 100 + i);
    EXPECT_EQ(stored.estado, expected[i].letter) << rows[i].name;
    EXPECT_EQ(stored.errormsg.value_or("<null>"), expected[i].text) << rows[i].name;
  }
}

TEST_F(SyncUpload, OrderAnswersGiveTheirLetters) {
  struct Expect {
    const char* letter;
    const char* noorden;
  };
  const fakebackend::Json accepted{{"success", true}, {"documento", 4711}};
  const std::vector<Answer> rows = answers(accepted);
  const Expect expected[] = {{"X", "4711"}, {"P", nullptr}, {"P", nullptr}, {"P", nullptr},
                             {"P", nullptr}, {"P", nullptr}, {"X", "4711"}, {"P", nullptr}};
  for (size_t i = 0; i < rows.size(); ++i) {
    addOrder("001", 200 + i);
    answerWith(fakebackend::kOrderUploadPath, rows[i]);
    testsupport::runTask(backend::OrderUpload(context()).run(), 20000);
    const db::Ordene stored = order("001", 200 + i);
    EXPECT_EQ(stored.estado, expected[i].letter) << rows[i].name;
    EXPECT_EQ(stored.noorden, expected[i].noorden ? expected[i].noorden : QString::number(200 + i)) << rows[i].name;
    // Leave it out of the next rows.
    if (stored.estado == "P") database->rawExecute("UPDATE ordenes SET estado = 'Z' WHERE id = ?", {qint64(200 + i)});
  }
  // Accepted without a number: the order keeps its own.
  addOrder("001", 300);
  answerWith(fakebackend::kOrderUploadPath, {"no documento", Reply::json(fakebackend::Json{{"success", true}})});
  testsupport::runTask(backend::OrderUpload(context()).run());
  EXPECT_EQ(order("001", 300).estado, "X");
  EXPECT_EQ(order("001", 300).noorden, "300");
}

TEST_F(SyncUpload, CustomerAnswersGiveTheirLettersAndCodes) {
  struct Expect {
    const char* letter;
    const char* code;
  };
  const fakebackend::Json accepted{{"success", true}, {"codigo", "C0042"}};
  const std::vector<Answer> rows = answers(accepted);
  const Expect expected[] = {{"A", "C0042"}, {"A", ""}, {"P", ""}, {"#", ""},
                             {"#", ""},      {"#", ""}, {"#", ""}, {"#", ""}};
  for (size_t i = 0; i < rows.size(); ++i) {
    const QString idt = QString("09%1").arg(i);
    addLocalCustomer("001", idt, "", "P");
    answerWith(fakebackend::kCustomerUploadPath, rows[i]);
    testsupport::runTask(backend::CustomerUpload(context()).run(), 20000);
    const db::Cliente stored = customer("001", idt);
    EXPECT_EQ(stored.estado, expected[i].letter) << rows[i].name;
    EXPECT_EQ(stored.cliente, expected[i].code) << rows[i].name;
    database->rawExecute("UPDATE clientes SET estado = 'Z' WHERE idt = ?", {idt});
  }
  EXPECT_TRUE(home.logged("Mensaje servidor: Cliente bloqueado"));
}

TEST_F(SyncUpload, PayloadsReachTheBackEndKeyForKey) {
  addLocalCustomer("001", "0933333333", "", "P");
  addClosedSale("001", 1, "P", "C", "0944444444");  // no such customer, no till row
  addOrder("001", 1, "P", true, "0944444444");
  testsupport::runTask(backend::CustomerUpload(context()).run());
  testsupport::runTask(backend::OrderUpload(context()).run());
  testsupport::runTask(backend::SaleUpload(context()).run());

  const auto customerBody = fake.requestsTo(fakebackend::kCustomerUploadPath).at(0).json();
  EXPECT_EQ(customerBody["txtruc"], "0933333333");
  EXPECT_EQ(customerBody["txtlimite"].dump(), "150.0");
  EXPECT_EQ(customerBody["txtpromdiaspgo"].dump(), "0");

  const auto orderBody = fake.requestsTo(fakebackend::kOrderUploadPath).at(0).json();
  EXPECT_EQ(orderBody["txtcliente"], "0944444444");
  EXPECT_EQ(orderBody["txtfecha"], "2025-03-07");
  EXPECT_EQ(orderBody["lblsubtotal"], "100.0000");
  EXPECT_EQ(orderBody["lbltotaldscto"], "10.0000");
  EXPECT_EQ(orderBody["lbltotaliva"], "10.8000");
  EXPECT_EQ(orderBody["lblneto"], "100.80");

  const auto saleBody = fake.requestsTo(fakebackend::kSaleUploadPath).at(0).json();
  EXPECT_EQ(saleBody["txtcliente"], "");
  EXPECT_EQ(saleBody["txtbodega"], "01");
  EXPECT_EQ(saleBody["txtfecha"], "2025-03-07");
  EXPECT_EQ(saleBody["lblneto"], "12.50");
  EXPECT_EQ(saleBody["lblcambio"], "0.50");
  EXPECT_EQ(saleBody["txtnpersonas"].dump(), "0");
  EXPECT_EQ(saleBody["detalle"].size(), 1u);
  EXPECT_EQ(saleBody["detalle1"].size(), 1u);
}

TEST_F(SyncUpload, DiscardedOpenAndSentSalesAreNeverPosted) {
  addClosedSale("001", 1, "B");
  addClosedSale("001", 2, "P", "A");
  addClosedSale("001", 3, "E");
  addClosedSale("002", 4, "P");
  testsupport::runTask(backend::SaleUpload(context()).run());
  EXPECT_TRUE(fake.requestsTo(fakebackend::kSaleUploadPath).empty());
  EXPECT_TRUE(home.logged("No hay ventas pendientes a enviar."));
}

TEST_F(SyncUpload, DownloadedCustomersAndOrdersWithoutLinesAreNotPosted) {
  addLocalCustomer("001", "0955555555", "C0500", "P");
  addOrder("001", 7, "P", false);
  testsupport::runTask(backend::CustomerUpload(context()).run());
  testsupport::runTask(backend::OrderUpload(context()).run());
  EXPECT_TRUE(fake.requestsTo(fakebackend::kCustomerUploadPath).empty());
  EXPECT_TRUE(fake.requestsTo(fakebackend::kOrderUploadPath).empty());
  EXPECT_EQ(order("001", 7).estado, "P");
  EXPECT_TRUE(home.logged("Orden 7 no tiene líneas de detalle, saltando..."));
}

TEST_F(SyncUpload, RowsThatCannotBeReadHoldBackOnlyTheirOwnSale) {
  addClosedSale("001", 1);
  addClosedSale("001", 2);  // a line written with a text quantity by another program
  addClosedSale("001", 3);  // a header written with a blob net amount
  database->rawExecute(QStringLiteral("UPDATE ventasp1 SET cantidad = 'cinco' WHERE id = 2"));
  database->rawExecute(QStringLiteral("UPDATE ventasp SET neto = x'00' WHERE id = 3"));
  fake.answer("POST", fakebackend::kSaleUploadPath, Reply::json(fakebackend::Json{{"success", true}}));
  testsupport::runTask(backend::SaleUpload(context()).run());
  EXPECT_EQ(fake.requestsTo(fakebackend::kSaleUploadPath).size(), 1u);
  EXPECT_EQ(sale("001", 1).estado, "E");
  EXPECT_EQ(sale("001", 2).estado, "#");
  EXPECT_TRUE(sale("001", 2).errormsg->startsWith(
      QStringLiteral("Row of \"ventasp1\" (empresa_id 001, id 2, linea 1) cannot be read")));
  EXPECT_TRUE(home.logged(QStringLiteral("[DB] Row of \"ventasp\" (empresa_id 001, id 3) cannot be read")));
  EXPECT_EQ(database->rawSelectSingle("SELECT estado FROM ventasp WHERE id = 3").read<QString>("estado"), "P");
}

TEST_F(SyncUpload, AFailedSaleIsRetriedInTheNextCycle) {
  addLocalCatalogue("001");
  addClosedSale("001", 1);
  fake.script("POST", fakebackend::kSaleUploadPath,
              {Reply::json(fakebackend::Json{{"success", false}, {"mensaje", "Caja cerrada"}}),
               Reply::json(fakebackend::Json{{"success", true}})});
  runCycle();
  EXPECT_EQ(sale("001", 1).estado, "#");
  EXPECT_EQ(sale("001", 1).errormsg, QString("Caja cerrada"));
  runCycle();
  EXPECT_EQ(sale("001", 1).estado, "E");
  EXPECT_EQ(fake.requestsTo(fakebackend::kSaleUploadPath).size(), 2u);
}

TEST_F(SyncUpload, ARecordTheBackEndTookBeforeDroppingTheLineIsPostedOnce) {
  // The service's own client carries the whole chain, retries included.
  backend::configureCommonInterceptors(*http, backend::SessionHeaderHook::Identity::KeepWhenMissing);
  addLocalCatalogue("001");
  addLocalCustomer("001", "0922222222", "", "P");
  addOrder("001", 1);
  addClosedSale("001", 1);
  for (const char* path : {fakebackend::kCustomerUploadPath, fakebackend::kOrderUploadPath,
                           fakebackend::kSaleUploadPath}) {
    fake.answer("POST", path, Reply::dropped());
  }
  runCycle();
  for (const char* path : {fakebackend::kCustomerUploadPath, fakebackend::kOrderUploadPath,
                           fakebackend::kSaleUploadPath}) {
    EXPECT_EQ(fake.requestsTo(path).size(), 1u) << path;
  }
  EXPECT_EQ(customer("001", "0922222222").estado, "#");
  EXPECT_EQ(order("001", 1).estado, "P");
  EXPECT_EQ(sale("001", 1).estado, "#");
  EXPECT_EQ(sale("001", 1).errormsg, kNoConnection);
}

TEST_F(SyncUpload, ARecordTheBackEndAcceptedIsNotPostedAgainWhenItsStateCannotBeStored) {
  addLocalCatalogue("001");
  addLocalCustomer("001", "0922222222", "", "P");
  addOrder("001", 1);
  addClosedSale("001", 1);
  // The local write of each accepted state fails, as on a full disk.
  for (const char* sql : {"CREATE TRIGGER no_a BEFORE UPDATE ON clientes WHEN NEW.estado = 'A' "
                          "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END",
                          "CREATE TRIGGER no_x BEFORE UPDATE ON ordenes WHEN NEW.estado = 'X' "
                          "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END",
                          "CREATE TRIGGER no_e BEFORE UPDATE ON ventasp WHEN NEW.estado = 'E' "
                          "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"}) {
    database->rawExecute(QString::fromUtf8(sql));
  }
  runCycle();
  runCycle();
  for (const char* path : {fakebackend::kCustomerUploadPath, fakebackend::kOrderUploadPath,
                           fakebackend::kSaleUploadPath}) {
    EXPECT_EQ(fake.requestsTo(path).size(), 1u) << path;
  }
  EXPECT_EQ(customer("001", "0922222222").estado, "P");
  EXPECT_EQ(order("001", 1).estado, "E");  // held until its "X" can be stored
  EXPECT_EQ(sale("001", 1).estado, "P");
  for (const char* line : {"Cliente 0922222222 aceptado por el servidor, pero no se pudo guardar su estado",
                           "Orden 1 aceptada por el servidor, pero no se pudo guardar su estado",
                           "Venta 1 aceptada por el servidor, pero no se pudo guardar su estado"}) {
    EXPECT_TRUE(home.logged(QString::fromUtf8(line))) << line;
  }
}

}  // namespace
}  // namespace synctest
