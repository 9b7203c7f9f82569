// A cycle belongs to the session and company it began with: a company
// switch, a logout or another login in its middle stops it, and each
// company's records and stamp stay its own.
#include "sync_fixture.h"

#include "backend/api_client.h"
#include "backend/api_service.h"
#include "backend/auth_storage.h"
#include "backend/company_switch.h"
#include "backend/http_client_provider.h"
#include "backend/retry_interceptor.h"
#include "backend/session_end.h"
#include "backend/session_events.h"
#include "backend/sync/sync_events.h"
#include "backend/sync/sync_store.h"
#include "backend/sync/upload_context.h"
#include "platform/service_locator.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <functional>
#include <thread>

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

// Puts `change` into the stored session, as the flow that makes it writes it.
void apply(const Change& change) {
  if (change.logout) backend::SessionEvents::instance().countLogout();
  backend::AuthStorage::setToken(QStringLiteral("token-2"));
  backend::AuthStorage::setUserData(Json{{"usr_id", change.user}, {"ciadefault", change.company}});
}

// Notes that a request failed, on the chain before the retry interceptor.
struct FailureSeen : backend::Interceptor {
  QCoro::Task<std::optional<backend::Response>> onError(const backend::HttpFailure&) override {
    seen = true;
    co_return std::nullopt;
  }
  bool seen = false;
};

// An answer the fake holds back until the test lets it go (20 s at most): its
// request stays on its way for as long as the test needs.
struct HeldAnswer {
  fakebackend::FakeBackend::Handler handler(Reply reply) const {
    return [released = released, reply](const LoggedRequest&) {
      for (int i = 0; i < 4000 && !released->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return reply;
    };
  }
  void release() const { *released = true; }
  std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
};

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
  qint64 warehouses = 0;         // rows of `bodegas`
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
      apply(change);
      // As the order area's products screen does in a company without local
      // customers: the new company's stamp back to 2000, and a cycle.
      if (QString::fromUtf8(change.company) != "001") {
        service->setLastSyncTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
      }
      service->syncAll(ref());
    });
  }

  // `change` comes in the pause before a repeat of `client`'s requests (the
  // first pause only).
  void changeBeforeRepeatsOf(backend::HttpClient& client, const Change& change) {
    retryOf(client).setPause([this, change](backend::Millis) -> QCoro::Task<void> {
      if (!changed) {
        changed = true;
        apply(change);
      }
      co_return;
    });
  }
  static backend::RetryInterceptor& retryOf(backend::HttpClient& client) {
    auto retry = std::dynamic_pointer_cast<backend::RetryInterceptor>(client.interceptors().back());
    if (!retry) throw std::logic_error("the chain does not end with the retry interceptor");
    return *retry;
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
    s.warehouses = static_cast<qint64>(database->select(database->bodegas()).get().size());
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
  // Its log names only the requests it sent.
  const QStringList lines = home.logLines();
  qsizetype stoppedAt = 0;
  while (stoppedAt < lines.size() && !lines[stoppedAt].contains("Ciclo detenido")) ++stoppedAt;
  EXPECT_EQ(lines.mid(0, stoppedAt).filter(" con parámetro: ").size(), qsizetype(first.size()));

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

// A request of a cycle that the session left is never repeated: the repeat
// would go out with the next session's token. What the request brought
// before is not stored.
class SyncSessionChangeBeforeARepeat : public SyncSessionChange, public ::testing::WithParamInterface<Change> {};

TEST_P(SyncSessionChangeBeforeARepeat, ARequestOfAStoppedCycleIsNotRepeated) {
  const Change& change = GetParam();
  changeBeforeRepeatsOf(*http, change);
  const std::string path = std::string(fakebackend::kCataloguePrefix) + "bodegas";
  const db::Bodega row{.empresaId = "001", .bodega = "B09", .updatedAt = QDateTime::currentDateTime()};
  const Reply answer = Reply::json(Json{{"success", true}, {"registros", Json::array({row.toJson()})}});
  Reply cut = answer;
  cut.closeMidway = true;  // the first connection drops halfway through the answer
  fake.script("GET", path, {cut, answer});
  const std::optional<QString> stampBefore = storedUpdatedSync("001");

  runCycle();
  ASSERT_TRUE(changed);
  // A session back in the cycle's company runs it again.
  const bool back = QString::fromUtf8(change.user) == "cajero" && QString::fromUtf8(change.company) == "001";
  ASSERT_TRUE(testsupport::waitUntil([&] { return ended == (back ? 2 : 1) && !service->isSyncing(); }));
  const std::vector<LoggedRequest> all = fake.requests();
  ASSERT_LE(atFirstEnd.requests, all.size());
  QStringList sent;
  for (size_t i = 0; i < atFirstEnd.requests; ++i) {
    sent << QString::fromStdString(all[i].path).section('/', -1);
    EXPECT_EQ(all[i].header("Authorization"), "Bearer token-1") << all[i].path;
    EXPECT_EQ(all[i].header("cia_id"), "001") << all[i].path;
  }
  EXPECT_EQ(sent, QStringList({"periodos", "cajas", "bodegas"}));
  EXPECT_EQ(atFirstEnd.warehouses, 0);
  EXPECT_EQ(atFirstEnd.company, "001");
  EXPECT_EQ(atFirstEnd.stamp, stampBefore);
  EXPECT_TRUE(home.logged("Ciclo detenido: la sesión o la empresa cambió durante el ciclo de la empresa 001"));
  EXPECT_FALSE(home.logged("Error HTTP en"));
}

INSTANTIATE_TEST_SUITE_P(Changes, SyncSessionChangeBeforeARepeat, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

// Where a cycle's request is when the session leaves.
struct OnItsWay {
  const char* name;
  const char* endpoint;
  bool inThePause;  // between a failed attempt and its repeat; otherwise its answer is coming
  bool logout;      // the session ends; otherwise it moves to "002"
};

const OnItsWay kOnItsWay[] = {
    {"answer_coming_company_switch", "productos", false, false},
    {"answer_coming_logout", "productos", false, true},
    {"pause_before_a_repeat_company_switch", "bodegas", true, false},
};

void PrintTo(const OnItsWay& c, std::ostream* out) { *out << c.name; }

class SyncStopOnItsWay : public SyncSessionChange, public ::testing::WithParamInterface<OnItsWay> {};

// A stop ends the cycle's request at once: an answer still coming (a back
// end that trickles it) is read no further, and the pause before a repeat
// is cut short. Every other limit is minutes off.
TEST_P(SyncStopOnItsWay, EndsTheRequestAtOnce) {
  const OnItsWay& c = GetParam();
  const std::string path = std::string(fakebackend::kCataloguePrefix) + c.endpoint;
  http->options().minimumRate = {64 * 1024, backend::Millis(600000)};
  retryOf(*http).setWaits({backend::Millis(600000), backend::Millis(600000)});
  auto failed = std::make_shared<FailureSeen>();
  http->interceptors().insert(http->interceptors().end() - 1, failed);
  if (c.inThePause) {
    Reply cut = Reply::json(Json{{"success", true}, {"registros", Json::array()}});
    cut.closeMidway = true;
    fake.answer("GET", path, cut);
  } else {
    fake.answer("GET", path, Reply{200, "{\"registros\":[", fakebackend::kJsonContentType}.trickled(std::chrono::milliseconds(20)));
  }

  auto cycle = service->syncAll(ref());
  ASSERT_TRUE(testsupport::waitUntil([&] { return c.inThePause ? failed->seen : !fake.requestsTo(path).empty(); }));
  if (c.logout) {
    backend::endSession(platform::ProviderContainer::root());
  } else {
    backend::AuthStorage::setUserData(Json{{"usr_id", "cajero"}, {"ciadefault", "002"}});
  }
  ASSERT_TRUE(testsupport::waitUntil([this] { return ended == 1 && !service->isSyncing(); }));
  EXPECT_EQ(fake.requestsTo(path).size(), 1u);
  EXPECT_EQ(fake.requests().size(), atFirstEnd.requests) << "nothing is sent after the stop";
  EXPECT_TRUE(home.logged("Ciclo detenido: la sesión o la empresa cambió durante el ciclo de la empresa 001"));
  EXPECT_FALSE(home.logged("Error en "));
  EXPECT_FALSE(home.logged("Error HTTP en"));
}

INSTANTIATE_TEST_SUITE_P(Where, SyncStopOnItsWay, ::testing::ValuesIn(kOnItsWay),
                         [](const ::testing::TestParamInfo<OnItsWay>& info) { return std::string(info.param.name); });

// The product images of a cycle: none is asked for once the session has
// moved, and one whose answer broke off is not asked for again.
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
      changeBeforeRepeatsOf(*platform::ProviderContainer::root().read(backend::reportHttpClientProvider), kChanges[0]);
    } else {
      routes->setImage("7", image);
      changeSessionWhen([this] { return catalogueRequests().size() == 4; }, kChanges[0]);
    }
    runCycle();
    ASSERT_TRUE(testsupport::waitUntil([this] { return !service->isSyncing(); }));
    ASSERT_TRUE(changed);
    const auto fetched = fake.requestsTo(fakebackend::kImagePath);
    EXPECT_EQ(fetched.size(), whileFetching ? 1u : 0u);
    EXPECT_TRUE(database->select(database->archivo()).get().empty());
  }
}

// A product's picture is asked for under the cycle's company, as every
// request of the cycle: a session that leaves for "002" in the pause before
// a repeat and comes back never gets "002"'s picture stored as "001"'s. The
// cycle that the move stopped runs again once the session is back, and
// stores "001"'s.
TEST_F(SyncSessionChange, AProductsPictureIsAlwaysTheCyclesCompanys) {
  const db::Producto product{.empresaId = "001", .producto = "P1", .archivoImagen = 7,
                             .updatedAt = QDateTime::currentDateTime()};
  routes->setRecords("productos", Json::array({product.toJson()}));
  // Each company has its own picture 7; the first answer breaks off, the
  // later ones wait until the session is back.
  auto asked = std::make_shared<std::atomic<int>>(0);
  const HeldAnswer back;
  fake.on("GET", fakebackend::kImagePath, [asked, back](const LoggedRequest& request) {
    Reply picture = Reply::bytes("PIC-" + request.header("cia_id"));
    if (asked->fetch_add(1) > 0) return back.handler(picture)(request);
    picture.closeMidway = true;
    return picture;
  });
  changeBeforeRepeatsOf(*platform::ProviderContainer::root().read(backend::reportHttpClientProvider), kChanges[0]);

  auto cycle = service->syncAll(ref());
  // Back once a repeat went out, or once the cycle stopped without one.
  ASSERT_TRUE(testsupport::waitUntil([this] {
    return fake.requestsTo(fakebackend::kImagePath).size() >= 2 || (changed && !service->isSyncing());
  }));
  backend::AuthStorage::setUserData(Json{{"usr_id", "cajero"}, {"ciadefault", "001"}});
  back.release();
  const auto pictures = [this] { return database->select(database->archivo()).get(); };
  ASSERT_TRUE(testsupport::waitUntil([&] { return !pictures().empty() && !service->isSyncing(); }));
  ASSERT_EQ(pictures().size(), 1u);
  EXPECT_EQ(pictures()[0].empresaId, "001");
  EXPECT_EQ(pictures()[0].imagenBlob, QByteArray("PIC-001"));
  for (const LoggedRequest& r : fake.requestsTo(fakebackend::kImagePath)) {
    EXPECT_EQ(r.header("cia_id"), "001");
    EXPECT_EQ(r.header("usr_id"), "cajero");
  }
}

// How the session stands after it left the cycle's company.
enum class Back { ByARefusedSwitch, AtOnce, Never };
struct Return {
  const char* name;
  Back back;
  // The session leaves while the cycle waits for a sale's post (which runs
  // to its answer, so the stopped cycle ends after the session is back);
  // otherwise while the prices are still coming.
  bool duringAPost;
};

const Return kReturns[] = {
    {"refused_company_switch", Back::ByARefusedSwitch, false},
    {"back_at_once_while_a_post_is_on_its_way", Back::AtOnce, true},
    {"moved_for_good", Back::Never, false},
};

void PrintTo(const Return& r, std::ostream* out) { *out << r.name; }

class SyncSessionBack : public SyncSessionChange, public ::testing::WithParamInterface<Return> {};

// A cycle stopped by a session that comes back to its user and company
// (a company switch that was refused puts the session back) runs again at
// once, not at the timer's next tick (there is no timer here); a session
// that stays in the other company runs nothing.
TEST_P(SyncSessionBack, AStoppedCycleRunsAgainAtOnceOnlyWhenTheSessionIsItsOwnAgain) {
  const Return& r = GetParam();
  // Where the first cycle is when the session leaves: its prices still
  // coming (the next answer comes at once), or its sale's post awaiting an
  // answer that the test lets go once the session is back.
  std::string path = std::string(fakebackend::kCataloguePrefix) + "precios2";
  const HeldAnswer saleAnswer;
  if (r.duringAPost) {
    path = fakebackend::kSaleUploadPath;
    fake.on("POST", path, saleAnswer.handler(Reply::json(Json{{"success", true}, {"mensaje", "Venta registrada"}})));
  } else {
    fake.script("GET", path,
                {Reply{200, "{\"registros\":[", fakebackend::kJsonContentType}.trickled(std::chrono::milliseconds(20)),
                 Reply::json(Json{{"success", true}, {"registros", Json::array()}})});
  }
  const std::optional<QString> stampBefore = storedUpdatedSync("001");
  // The switch to "002": its new login is taken, the start data of its till are refused.
  platform::ServiceLocator::instance().put<backend::ApiClient>(std::make_shared<backend::ApiClient>());
  fake.answer("POST", "/Seguridadweb/getLogin",
              Reply::json(Json{{"success", true}, {"idToken", "token-9"}, {"pKey", "pkey-9"}, {"usr_id", "cajero"},
                               {"ciadefault", "001"}}));
  fake.answer("GET", "/Cxcp25/getDatosInicio", Reply::json(Json{{"message", "caja no asignada"}}, 500));
  backend::CompanySwitch companySwitch(backend::CompanySwitchArea{});

  auto cycle = service->syncAll(ref());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !fake.requestsTo(path).empty(); }));
  switch (r.back) {
    case Back::ByARefusedSwitch: {
      auto& root = platform::ProviderContainer::root();
      const bool moved = testsupport::runTask(companySwitch.changeEmpresa(
          root.read(backend::apiServiceProvider), QStringLiteral("cajero"),
          backend::EmpresaItem{"002", "0992", "Otra S.A.", "Calle 2"}, QStringLiteral("clave"), root));
      ASSERT_FALSE(moved);
      EXPECT_EQ(backend::AuthStorage::companyId(), QStringLiteral("001"));
      EXPECT_EQ(backend::AuthStorage::getToken(), QStringLiteral("token-1"));
      break;
    }
    case Back::AtOnce: {
      const backend::AuthStorage::Snapshot before = backend::AuthStorage::snapshot();
      backend::AuthStorage::updateFields(Json{{"ciadefault", "002"}});
      backend::AuthStorage::restore(before);
      saleAnswer.release();
      break;
    }
    case Back::Never:
      backend::AuthStorage::updateFields(Json{{"ciadefault", "002"}});
      break;
  }
  if (r.back == Back::Never) {
    ASSERT_TRUE(testsupport::waitUntil([this] { return ended == 1 && !service->isSyncing(); }));
    testsupport::waitUntil([] { return false; }, 300);  // a cycle asked for at once would be on its way
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(service->isSyncing());
    EXPECT_EQ(fake.requests().size(), atFirstEnd.requests);
    EXPECT_EQ(sale("001", 5).estado, "P");
    return;
  }
  ASSERT_TRUE(testsupport::waitUntil([this] { return ended == 2 && !service->isSyncing(); }));
  EXPECT_EQ(atFirstEnd.company, "001");
  EXPECT_EQ(atFirstEnd.stamp, stampBefore);
  EXPECT_EQ(atFirstEnd.saleState, r.duringAPost ? "E" : "P");  // a post's answer is kept
  EXPECT_TRUE(home.logged("Ciclo detenido: la sesión o la empresa cambió durante el ciclo de la empresa 001"));
  EXPECT_TRUE(home.logged("La sesión volvió a la empresa 001: se repite el ciclo detenido"));
  EXPECT_EQ(fake.requestsTo(fakebackend::kSaleUploadPath).size(), 1u);
  // The cycle run again sent everything, under the session it was stopped in.
  EXPECT_EQ(sale("001", 5).estado, "E");
  EXPECT_EQ(order("001", 7).estado, "X");
  EXPECT_EQ(customer("001", "0922222222").estado, "A");
  EXPECT_NE(storedUpdatedSync("001"), stampBefore);
  const std::vector<LoggedRequest> all = fake.requests();
  for (size_t i = atFirstEnd.requests; i < all.size(); ++i) {
    if (all[i].path.rfind(fakebackend::kCataloguePrefix, 0) != 0 && !isUpload(all[i])) continue;
    EXPECT_EQ(all[i].header("cia_id"), "001") << all[i].path;
    EXPECT_EQ(all[i].header("Authorization"), "Bearer token-1") << all[i].path;
  }
}

INSTANTIATE_TEST_SUITE_P(Returns, SyncSessionBack, ::testing::ValuesIn(kReturns),
                         [](const ::testing::TestParamInfo<Return>& info) { return std::string(info.param.name); });

// A disposed service runs no cycle more: one that the session left is not
// run again when the session comes back after the disposal.
TEST_F(SyncSessionChange, ADisposedServiceDoesNotRunAStoppedCycleAgain) {
  QObject::connect(service.get(), &backend::SyncService::progress, service.get(), [this] {
    if (changed || catalogueRequests().empty()) return;
    changed = true;
    backend::AuthStorage::updateFields(Json{{"ciadefault", "002"}});
  });
  runCycle();
  ASSERT_TRUE(changed);
  ASSERT_EQ(ended, 1);
  ASSERT_TRUE(home.logged("Ciclo detenido"));

  service->dispose();
  backend::AuthStorage::updateFields(Json{{"ciadefault", "001"}});
  QCoreApplication::sendPostedEvents();  // the session's change is heard queued
  EXPECT_FALSE(service->isSyncing());
  EXPECT_FALSE(home.logged("se repite el ciclo detenido"));
}

// An upload's post goes out only while its cycle holds: one asked for once
// the session has left goes nowhere, and one the line refused is not
// repeated in the pause after which the session left (the repeat would
// carry the next session's token).
TEST_F(SyncSessionChange, AStoppedCyclePostsNothingMore) {
  backend::SyncStore store(*database);
  {
    SCOPED_TRACE("asked for after the session left");
    const backend::CycleOwner owner("cajero", "001");
    const backend::UploadContext context{store, *http, owner, [] {}};
    backend::AuthStorage::setUserData(Json{{"usr_id", "otra"}, {"ciadefault", "002"}});
    try {
      testsupport::runTask(context.post(fakebackend::kSaleUploadPath, Json::object()));
      ADD_FAILURE() << "the post went out";
    } catch (const backend::HttpFailure& failure) {
      EXPECT_EQ(failure.kind(), backend::FailureKind::Cancel);
    }
    EXPECT_TRUE(fake.requestsTo(fakebackend::kSaleUploadPath).empty());
  }
  {
    SCOPED_TRACE("refused by the line, then the session left");
    setSession("001");
    changed = false;
    const backend::CycleOwner owner("cajero", "001");
    const backend::UploadContext context{store, *http, owner, [] {}};
    http->options().baseUrl = QString::fromStdString(fakebackend::FakeBackend::closedOrigin()) +
                              QString::fromUtf8(fakebackend::kServicePrefix) + "/";
    int pauses = 0;
    retryOf(*http).setPause([this, &pauses](backend::Millis) -> QCoro::Task<void> {
      ++pauses;
      if (!changed) {
        changed = true;
        apply(kChanges[0]);
      }
      co_return;
    });
    try {
      testsupport::runTask(context.post(fakebackend::kSaleUploadPath, Json::object()));
      ADD_FAILURE() << "the post went out";
    } catch (const backend::HttpFailure& failure) {
      EXPECT_EQ(failure.kind(), backend::FailureKind::ConnectionError) << "the first attempt's failure";
    }
    EXPECT_EQ(pauses, 1) << "a repeat went out after the session left";
  }
}

// A post on its way when the session leaves runs to its answer, which is
// stored: it tells that the back end has the sale. The next sale waits for
// its company's next cycle.
TEST_F(SyncSessionChange, APostOnItsWayWhenTheSessionLeavesKeepsItsAnswer) {
  addClosedSale("001", 6);
  const HeldAnswer answer;
  fake.on("POST", fakebackend::kSaleUploadPath,
          answer.handler(Reply::json(Json{{"success", true}, {"mensaje", "Venta registrada"}})));

  auto cycle = service->syncAll(ref());
  ASSERT_TRUE(testsupport::waitUntil([this] { return !fake.requestsTo(fakebackend::kSaleUploadPath).empty(); }));
  backend::AuthStorage::setUserData(Json{{"usr_id", "cajero"}, {"ciadefault", "002"}});
  answer.release();
  ASSERT_TRUE(testsupport::waitUntil([this] { return ended == 1 && !service->isSyncing(); }));
  EXPECT_EQ(fake.requestsTo(fakebackend::kSaleUploadPath).size(), 1u);
  const QStringList states{sale("001", 5).estado, sale("001", 6).estado};
  EXPECT_EQ(states.count("E"), 1) << states.join(',').toStdString();
  EXPECT_EQ(states.count("P"), 1) << states.join(',').toStdString();
  EXPECT_TRUE(home.logged("Ciclo detenido"));
}

}  // namespace
}  // namespace synctest
