// A cycle belongs to the session and company it began with: a company
// switch, a logout or another login in its middle stops it, and each
// company's records and stamp stay its own.
#include "sync_fixture.h"

#include "backend/auth_storage.h"
#include "backend/http_client_provider.h"
#include "backend/retry_interceptor.h"
#include "backend/session_events.h"
#include "backend/sync/sync_events.h"
#include "backend/sync/sync_store.h"
#include "backend/sync/upload_context.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <functional>

namespace synctest {
namespace {

using fakebackend::LoggedRequest;
using fakebackend::Reply;

const QDateTime kStamp001(QDate(2025, 2, 1), QTime(9, 30));
const char* const kStamp001Text = "2025-02-01 09:30:00";

// What the session becomes in the middle of the cycle of "cajero" in "001".
struct Change {
  const char* name;
  bool logout;  // a logout comes before the new session
  const char* user;
  const char* company;
};

const Change kChanges[] = {
    {"company_switch", false, "cajero", "002"},
    {"logout_and_login_as_the_same_user", true, "cajero", "001"},
    {"logout_and_login_as_another_user_of_another_company", true, "otra", "002"},
    {"logout_and_login_as_another_user_of_the_same_company", true, "otra", "001"},
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

bool isUpload(const LoggedRequest& r) {
  return r.path == fakebackend::kCustomerUploadPath || r.path == fakebackend::kOrderUploadPath ||
         r.path == fakebackend::kSaleUploadPath;
}

// The state of the first cycle's company, taken when that cycle's end is told.
struct AtFirstEnd {
  QString company;
  size_t requests = 0;  // requests logged until then
  std::optional<QString> stamp;
  QString saleState, orderState, customerState;
  qint64 customersOfOthers = 0;  // customer rows of any other company
};

class SyncSessionChange : public SyncFixture {
 protected:
  void SetUp() override {
    SyncFixture::SetUp();
    // The chain of the program's API client: the session's headers go on every request.
    backend::configureCommonInterceptors(*http, backend::SessionHeaderHook::Identity::KeepWhenMissing);
    addCompany("001", kStamp001);
    addCompany("002", QDateTime(QDate(2025, 2, 2), QTime(11, 45)));
    addLocalCatalogue("001");
    addLocalCustomer("001", "0922222222", "", "P");
    addOrder("001", 7);
    addClosedSale("001", 5);
    // The back end answers each company's customers, as the request names it.
    fake.on("GET", std::string(fakebackend::kCataloguePrefix) + "clientes", [](const LoggedRequest& request) {
      const db::Cliente row{.empresaId = QString::fromStdString(request.header("cia_id")), .idt = "0933333333",
                            .cliente = "C300", .estado = "A", .updatedAt = QDateTime::currentDateTime()};
      return Reply::json(Json{{"success", true}, {"registros", Json::array({row.toJson()})}});
    });
    QObject::connect(&backend::SyncEvents::instance(), &backend::SyncEvents::cycleEnded, service.get(),
                     [this](const QString& company, bool) {
                       if (++ended == 1) atFirstEnd = snapshot(company);
                     });
  }

  // Runs `change` from the cycle's progress once `when` holds, and asks for
  // a cycle at once, as a login's start or the order area's products screen
  // would.
  void changeSessionWhen(std::function<bool()> when, const Change& change) {
    QObject::connect(service.get(), &backend::SyncService::progress, service.get(), [this, when, change] {
      if (changed || !when()) return;
      changed = true;
      if (change.logout) backend::SessionEvents::instance().countLogout();
      backend::AuthStorage::setToken(QStringLiteral("token-2"));
      backend::AuthStorage::setUserData(Json{{"usr_id", change.user}, {"ciadefault", change.company}});
      // As the order area's products screen does in a company without local
      // customers: the new company's stamp back to 2000, and a cycle.
      if (QString::fromUtf8(change.company) != "001") {
        service->setLastSyncTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
      }
      service->syncAll(ref());
    });
  }

  // The session moves to "002" in the pause before a repeat of `client`'s requests.
  void switchBeforeRepeatsOf(backend::HttpClient& client) {
    auto retry = std::dynamic_pointer_cast<backend::RetryInterceptor>(client.interceptors().back());
    ASSERT_TRUE(retry);
    retry->setPause([this](backend::Millis) -> QCoro::Task<void> {
      changed = true;
      backend::AuthStorage::setUserData(Json{{"usr_id", "cajero"}, {"ciadefault", "002"}});
      co_return;
    });
  }

  AtFirstEnd snapshot(const QString& company) {
    AtFirstEnd s;
    s.company = company;
    s.requests = fake.requests().size();
    s.stamp = storedUpdatedSync("001");
    s.saleState = sale("001", 5).estado;
    s.orderState = order("001", 7).estado;
    s.customerState = customer("001", "0922222222").estado;
    const auto row = database->rawSelectSingleOrNull(
        QStringLiteral("SELECT COUNT(*) AS c FROM clientes WHERE empresa_id <> '001'"), {});
    s.customersOfOthers = row ? row->read<qint64>(QStringLiteral("c")) : -1;
    return s;
  }

  // Runs a cycle of "cajero" in "001" unless the session is that already
  // and its cycle ran.
  void runCycleOf001() {
    backend::AuthStorage::setUserData(Json{{"usr_id", "cajero"}, {"ciadefault", "001"}});
    runCycle();
  }

  int ended = 0;
  bool changed = false;
  AtFirstEnd atFirstEnd;
};

class SyncSessionChangeAfterFiveEntities : public SyncSessionChange, public ::testing::WithParamInterface<Change> {};

TEST_P(SyncSessionChangeAfterFiveEntities, StopsTheCycleAndEachCompanyKeepsItsOwn) {
  const Change& change = GetParam();
  changeSessionWhen([this] { return catalogueRequests().size() == 5; }, change);
  const std::optional<QString> stampBefore = storedUpdatedSync("001");

  runCycle();
  // The first cycle's requests, until its end was told: all under its own
  // session and company, none past the change.
  ASSERT_TRUE(changed);
  ASSERT_GE(ended, 1);
  const std::vector<LoggedRequest> all = fake.requests();
  ASSERT_LE(atFirstEnd.requests, all.size());
  const std::vector<LoggedRequest> first(all.begin(), all.begin() + atFirstEnd.requests);
  EXPECT_EQ(first.size(), 5u);
  for (const LoggedRequest& r : first) {
    EXPECT_EQ(r.header("cia_id"), "001") << r.path;
    EXPECT_EQ(r.header("usr_id"), "cajero") << r.path;
    EXPECT_FALSE(isUpload(r)) << r.path;
  }
  EXPECT_EQ(atFirstEnd.company, "001");
  EXPECT_EQ(atFirstEnd.stamp, stampBefore);
  EXPECT_EQ(atFirstEnd.saleState, "P");
  EXPECT_EQ(atFirstEnd.orderState, "P");
  EXPECT_EQ(atFirstEnd.customerState, "P");
  EXPECT_EQ(atFirstEnd.customersOfOthers, 0);
  // It was stopped, not failed at an entity.
  EXPECT_TRUE(home.logged("Ciclo detenido: la sesión o la empresa cambió durante el ciclo de la empresa 001"));
  EXPECT_FALSE(home.logged("Error en "));

  // The cycle asked for meanwhile runs after it, for the new session.
  ASSERT_TRUE(testsupport::waitUntil([this] { return ended == 2 && !service->isSyncing(); }));
  std::vector<LoggedRequest> second = fake.requests();
  second.erase(second.begin(), second.begin() + static_cast<std::ptrdiff_t>(atFirstEnd.requests));
  ASSERT_FALSE(second.empty());
  for (const LoggedRequest& r : second) {
    EXPECT_EQ(r.header("cia_id"), change.company) << r.path;
    EXPECT_EQ(r.header("usr_id"), change.user) << r.path;
  }

  // The next cycle of the first company starts from its own stamp (when
  // the new session's was not of that company) and posts its records once,
  // under their company.
  fake.clearLog();
  runCycleOf001();
  const std::vector<LoggedRequest> catalogue = catalogueRequests();
  if (QString::fromUtf8(change.company) != "001") {
    ASSERT_FALSE(catalogue.empty());
    EXPECT_EQ(catalogue[0].param("time_stamp"), kStamp001Text);
  }
  EXPECT_EQ(sale("001", 5).estado, "E");
  EXPECT_EQ(order("001", 7).estado, "X");
  EXPECT_EQ(customer("001", "0922222222").estado, "A");
  EXPECT_NE(storedUpdatedSync("001"), stampBefore);
  int salePosts = 0;
  for (const LoggedRequest& r : second) salePosts += r.path == fakebackend::kSaleUploadPath;
  for (const LoggedRequest& r : fake.requests()) {
    salePosts += r.path == fakebackend::kSaleUploadPath;
    EXPECT_EQ(r.header("cia_id"), "001") << r.path;
  }
  EXPECT_EQ(salePosts, 1);
}

INSTANTIATE_TEST_SUITE_P(Changes, SyncSessionChangeAfterFiveEntities, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

// The kinds of record an upload posts, by their path; each has two pending
// records of "001".
struct Upload {
  const char* name;
  const char* path;
  const char* sent;  // the letter of a record the back end took
};

const Upload kUploads[] = {
    {"customers", fakebackend::kCustomerUploadPath, "A"},
    {"orders", fakebackend::kOrderUploadPath, "X"},
    {"sales", fakebackend::kSaleUploadPath, "E"},
};

void PrintTo(const Upload& upload, std::ostream* out) { *out << upload.name; }

class SyncSessionChangeBetweenTwoRecords : public SyncSessionChange, public ::testing::WithParamInterface<Upload> {
 protected:
  void addSecond(const std::string& path) {
    if (path == fakebackend::kCustomerUploadPath) {
      addLocalCustomer("001", "0944444444", "", "P");
    } else if (path == fakebackend::kOrderUploadPath) {
      addOrder("001", 8);
    } else {
      addClosedSale("001", 6);
    }
  }
  QStringList states(const std::string& path) {
    if (path == fakebackend::kCustomerUploadPath) {
      return {customer("001", "0922222222").estado, customer("001", "0944444444").estado};
    }
    if (path == fakebackend::kOrderUploadPath) return {order("001", 7).estado, order("001", 8).estado};
    return {sale("001", 5).estado, sale("001", 6).estado};
  }
};

TEST_P(SyncSessionChangeBetweenTwoRecords, LeavesTheSecondForItsCompanysNextCycle) {
  const Upload& upload = GetParam();
  addSecond(upload.path);
  changeSessionWhen([this, path = upload.path] { return !fake.requestsTo(path).empty(); }, kChanges[0]);
  const std::optional<QString> stampBefore = storedUpdatedSync("001");

  runCycle();
  ASSERT_TRUE(changed);
  EXPECT_EQ(atFirstEnd.company, "001");
  EXPECT_EQ(atFirstEnd.stamp, stampBefore);
  const std::vector<LoggedRequest> all = fake.requests();
  const std::vector<LoggedRequest> first(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(atFirstEnd.requests));
  int posts = 0;
  for (const LoggedRequest& r : first) {
    EXPECT_EQ(r.header("cia_id"), "001") << r.path;
    posts += r.path == upload.path;
  }
  EXPECT_EQ(posts, 1);
  // The answer to the record already posted is kept; the other waits.
  ASSERT_TRUE(testsupport::waitUntil([this] { return ended == 2 && !service->isSyncing(); }));
  const QStringList waiting = states(upload.path);
  EXPECT_EQ(waiting.count(upload.sent), 1) << waiting.join(',').toStdString();
  EXPECT_EQ(waiting.count("P"), 1) << waiting.join(',').toStdString();

  fake.clearLog();
  runCycleOf001();
  const auto posted = fake.requestsTo(upload.path);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].header("cia_id"), "001");
  EXPECT_EQ(states(upload.path), QStringList({upload.sent, upload.sent}));
}

INSTANTIATE_TEST_SUITE_P(Uploads, SyncSessionChangeBetweenTwoRecords, ::testing::ValuesIn(kUploads),
                         [](const ::testing::TestParamInfo<Upload>& info) { return std::string(info.param.name); });

// A request repeated after the session moved still speaks for its cycle, and
// its answer is not stored.
TEST_F(SyncSessionChange, ARequestRepeatedAfterASwitchKeepsTheCyclesCompanyAndItsAnswerIsDropped) {
  switchBeforeRepeatsOf(*http);
  const std::string path = std::string(fakebackend::kCataloguePrefix) + "bodegas";
  const db::Bodega row{.empresaId = "001", .bodega = "B09", .updatedAt = QDateTime::currentDateTime()};
  const Reply answer = Reply::json(Json{{"success", true}, {"registros", Json::array({row.toJson()})}});
  Reply cut = answer;
  cut.closeMidway = true;  // the first connection drops halfway through the answer
  fake.script("GET", path, {cut, answer});
  const std::optional<QString> stampBefore = storedUpdatedSync("001");

  runCycle();
  ASSERT_TRUE(changed);
  const auto sent = fake.requestsTo(path);
  ASSERT_EQ(sent.size(), 2u);
  for (const LoggedRequest& r : sent) EXPECT_EQ(r.header("cia_id"), "001");
  EXPECT_EQ(catalogueRequests().size(), 4u);  // "periodos", "cajas" and "bodegas" twice
  EXPECT_TRUE(database->select(database->bodegas()).get().empty());
  EXPECT_EQ(atFirstEnd.company, "001");
  EXPECT_EQ(atFirstEnd.stamp, stampBefore);
}

// The product images of a cycle: none is asked for once the session has
// moved, and one whose answer comes after the move (a repeat) is not stored.
TEST_F(SyncSessionChange, NoProductImageIsFetchedOrStoredOnceTheSessionMoved) {
  const db::Producto product{.empresaId = "001", .producto = "P1", .archivoImagen = 7,
                             .updatedAt = QDateTime::currentDateTime()};
  routes->setRecords("productos", Json::array({product.toJson()}));
  const std::string image = "\x89PNG";
  for (const bool whileFetching : {true, false}) {
    SCOPED_TRACE(whileFetching ? "moved while the image is fetched" : "moved once the products are stored");
    setSession("001");
    changed = false;
    fake.clearLog();
    if (whileFetching) {
      // The image's first answer breaks off; the session moves before its repeat.
      Reply cut = Reply::bytes(image);
      cut.closeMidway = true;
      fake.script("GET", fakebackend::kImagePath, {cut, Reply::bytes(image)});
      switchBeforeRepeatsOf(*platform::ProviderContainer::root().read(backend::reportHttpClientProvider));
    } else {
      routes->setImage("7", image);
      changeSessionWhen([this] { return catalogueRequests().size() == 4; }, kChanges[0]);
    }
    runCycle();
    ASSERT_TRUE(testsupport::waitUntil([this] { return !service->isSyncing(); }));
    ASSERT_TRUE(changed);
    const auto fetched = fake.requestsTo(fakebackend::kImagePath);
    EXPECT_EQ(fetched.size(), whileFetching ? 2u : 0u);
    EXPECT_TRUE(database->select(database->archivo()).get().empty());
  }
}

// An upload's post names the cycle's user and company, whatever the session
// holds when it goes out (or is repeated).
TEST_F(SyncSessionChange, AnUploadPostsUnderTheCyclesCompany) {
  backend::SyncStore store(*database);
  const backend::CycleOwner owner("cajero", "001");
  const backend::UploadContext context{store, *http, owner, [] {}};
  backend::AuthStorage::setUserData(Json{{"usr_id", "otra"}, {"ciadefault", "002"}});
  testsupport::runTask(context.post(fakebackend::kSaleUploadPath, Json::object()));
  const auto posted = fake.requestsTo(fakebackend::kSaleUploadPath);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].header("cia_id"), "001");
  EXPECT_EQ(posted[0].header("usr_id"), "cajero");
}

}  // namespace
}  // namespace synctest
