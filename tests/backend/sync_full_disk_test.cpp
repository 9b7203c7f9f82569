// The synchronisation on a disk that fills up: what the back end accepted is
// stored once there is room again and never posted twice.
#include "sync_fixture.h"

#include "backend_fixture.h"
#include "backend/api_client.h"
#include "backend/api_service.h"
#include "backend/company_switch.h"
#include "backend/session_end.h"
#include "backend/sync/order_payload.h"
#include "backend/sync/sync_store.h"
#include "db/kept_states.h"
#include "db/order_claim.h"
#include "platform/service_locator.h"
#include "support/full_disk.h"
#include "support/kept_states_scope.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace synctest {
namespace {

using fakebackend::Reply;
using testsupport::runTask;
using testsupport::waitUntil;

class SyncFullDisk : public SyncFixture {
 protected:
  // The kept states are tried again only where a case asks for it.
  testsupport::KeptStatesScope kept;
};

TEST_F(SyncFullDisk, ARecordAcceptedWhileTheDiskIsFullIsStoredWhenThereIsRoomAndNeverPostedAgain) {
  VX_NEEDS_FULL_DISK();
  addLocalCatalogue("001");
  for (const Record& c : acceptedRecords()) {
    SCOPED_TRACE(c.name);
    home.clearLog();
    notices->shown.clear();
    c.add();
    backendtest::HeldAnswer answer(Reply::json(c.accepted));
    fake.on("POST", c.path, answer.handler());
    auto cycle = service->syncAll(ref());
    ASSERT_TRUE(waitUntil([&] { return fake.requestsTo(c.path).size() == 1; }));
    {
      // The disk fills while the back end takes the record, and stays full
      // for one more cycle.
      testsupport::FullDisk full(1);
      answer.release();
      runTask(std::move(cycle));
      runCycle();
    }
    EXPECT_TRUE(home.logged("por el servidor, pero no se pudo guardar su estado"));
    EXPECT_EQ(c.stored(), c.before);
    // Said once, in the words of the area that made the record.
    std::vector<std::string> told;
    for (const platform::Notice& notice : notices->shown) told.push_back(notice.message.toStdString());
    EXPECT_EQ(told, c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told});

    // Room again: the next cycle stores what the back end answered first
    // thing, even one that cannot reach the back end.
    setOnline(false);
    runCycle();
    setOnline(true);
    EXPECT_EQ(c.stored(), c.answered);
    EXPECT_TRUE(home.logged("registros aceptados por el servidor guardados con su estado"));

    restart();
    startAndWait();
    EXPECT_EQ(c.stored(), c.answered);
    EXPECT_EQ(fake.requestsTo(c.path).size(), 1u);
  }
}

TEST_F(SyncFullDisk, ADownloadTheDiskHasNoRoomForIsToldInTheDisksWords) {
  VX_NEEDS_FULL_DISK();
  const QString said = QStringLiteral(
      "No se pudieron guardar los datos descargados del servidor en este equipo. Revise el espacio libre del disco e "
      "intente de nuevo.");
  const struct {
    const char* name;
    bool fullDisk;
    std::optional<Reply> products;  // none: the catalogue's records
    bool told;
  } cases[] = {
      {"a full disk", true, std::nullopt, true},
      {"an answer that is no JSON", false, Reply::malformed(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serveSmallCatalogue("001");
    if (c.products) routes->setCatalogueReply("productos", *c.products);
    notices->shown.clear();
    home.clearLog();
    {
      std::optional<testsupport::FullDisk> full;
      if (c.fullDisk) full.emplace(1);
      runCycle();
    }
    EXPECT_TRUE(home.logged("Error en Producto"));
    EXPECT_TRUE(home.logged("Sincronización INCOMPLETA"));
    if (c.told) {
      ASSERT_EQ(notices->shown.size(), 1u);
      EXPECT_EQ(notices->shown[0].title, QStringLiteral("Error"));
      EXPECT_EQ(notices->shown[0].message, said);
      EXPECT_EQ(notices->shown[0].position, platform::Notice::Position::Top);
    } else {
      EXPECT_TRUE(notices->shown.empty());
    }
  }
}

// A record the back end accepted while the disk was full, with the disk
// freed and no cycle after: the state is stored at the first of these
// moments, and a restart then posts nothing again.
TEST_F(SyncFullDisk, AnAcceptedRecordIsStoredOnceTheDiskHasRoomWithNoCycleBetween) {
  VX_NEEDS_FULL_DISK();
  addLocalCatalogue("001");
  struct Moment {
    const char* name;
    std::function<void()> happen;
  };
  const Moment moments[] = {
      {"another write of the program's succeeds", [&] { addCompany("002"); }},
      {"the retry comes", [&] { db::KeptStates::setRetryIntervalForTests(std::chrono::milliseconds(50)); }},
      {"the user logs out", [&] { backend::endSession(platform::ProviderContainer::root()); }},
      // Before the switch asks the back end for the other company's login
      // (refused here: the switch writes nothing of its own).
      {"the user tries to switch company",
       [&] {
         platform::ServiceLocator::instance().put<backend::ApiClient>(std::make_shared<backend::ApiClient>());
         std::atomic<bool> keptWhenAsked = true;
         fake.on("POST", "/Seguridadweb/getLogin", [&](const fakebackend::LoggedRequest&) {
           keptWhenAsked = db::KeptStates::any(*database);
           return Reply::json(Json{{"message", "clave incorrecta"}}, 401);
         });
         backend::CompanySwitch companySwitch(backend::CompanySwitchArea{});
         auto& root = platform::ProviderContainer::root();
         EXPECT_FALSE(runTask(companySwitch.changeEmpresa(root.read(backend::apiServiceProvider), QStringLiteral("cajero"),
                                                          backend::EmpresaItem{"002", "0992", "Otra S.A.", "Calle 2"},
                                                          QStringLiteral("clave"), root)));
         EXPECT_FALSE(keptWhenAsked);
       }},
  };
  for (const Moment& moment : moments) {
    for (const Record& record : acceptedRecords()) {
      SCOPED_TRACE(std::string(moment.name) + ", " + record.name);
      restart();
      setSession("001");
      setLoggedIn(true);
      db::KeptStates::setRetryIntervalForTests(std::chrono::hours(1));
      database->rawExecute("DELETE FROM clientes WHERE cliente = ''");
      database->rawExecute("DELETE FROM ordenes");
      database->rawExecute("DELETE FROM ventasp");
      fake.clearLog();
      record.add();
      backendtest::HeldAnswer answer(Reply::json(record.accepted));
      fake.on("POST", record.path, answer.handler());
      auto cycle = service->syncAll(ref());
      ASSERT_TRUE(waitUntil([&] { return fake.requestsTo(record.path).size() == 1; }));
      {
        testsupport::FullDisk full(1);
        answer.release();
        runTask(std::move(cycle));
        // A write of the cycle's that fit in a file's old room asked to store
        // what is kept: that try comes while the disk is still full, so that
        // only the moment below can store it.
        QCoreApplication::processEvents();
      }
      EXPECT_EQ(record.stored(), record.before);

      // Room again: no cycle runs, and the moment stores what the back end answered.
      moment.happen();
      EXPECT_TRUE(waitUntil([&] { return record.stored() == record.answered; }, 5000)) << record.stored();
      EXPECT_FALSE(db::KeptStates::any(*database));

      restart();
      setSession("001");
      setLoggedIn(true);
      startAndWait();
      EXPECT_EQ(record.stored(), record.answered);
      EXPECT_EQ(fake.requestsTo(record.path).size(), 1u);
    }
  }
}

// While the back end's answer waits for room on the disk, the program goes by
// it: a customer's sales and orders carry the code the back end gave.
TEST_F(SyncFullDisk, ACustomersCodeNotYetStoredIsTheOneItsSalesAndOrdersCarry) {
  VX_NEEDS_FULL_DISK();
  addLocalCatalogue("001");
  addLocalCustomer("001", "0922222222", "", "P");
  addClosedSale("001", 5, "P", "C", "0922222222");
  addOrder("001", 7, "P", true, "0922222222");
  fake.on("POST", fakebackend::kCustomerUploadPath, [](const fakebackend::LoggedRequest&) {
    return Reply::json(Json{{"success", true}, {"codigo", "C0042"}});
  });
  testsupport::FullDisk full(1);
  runCycle();
  ASSERT_EQ(customer("001", "0922222222").cliente, "");
  // The sale went in the same cycle.
  const auto posts = fake.requestsTo(fakebackend::kSaleUploadPath);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(Json::parse(posts[0].body).at("txtcliente"), "C0042");
  // The order could not be taken on the full disk; once it is, it goes so.
  const db::Ordene pending = order("001", 7);
  const backend::PayloadJson payload =
      backend::orderUploadPayload(*database, pending, backend::SyncStore(*database).orderLines(pending));
  EXPECT_EQ(payload.at("txtcliente"), "C0042");
}

}  // namespace
}  // namespace synctest
