#pragma once

// A synchronisation over real HTTP: a fake back end with the sync routes on
// 127.0.0.2, a fresh database in a temporary home, a stored session for the
// company "001", the login state true and a recording notice sink.
#include "backend/http_client.h"
#include "backend/sync/sync_service.h"
#include "db/app_database.h"
#include "fake_backend.h"
#include "support/recording_fakes.h"
#include "sync_routes.h"
#include "support/temp_home.h"

#include <QDateTime>

#include <functional>
#include <string>
#include <vector>

#include <memory>
#include <optional>

namespace synctest {

using fakebackend::Json;

// The receive time-out of the requests to one path ("bodegas",
// "Cxcp25/saveRegistro"), repeats included; the cycle's other requests keep
// theirs.
struct ReceiveTimeoutOf : backend::Interceptor {
  ReceiveTimeoutOf(QString endpoint, backend::Millis timeout) : endpoint(std::move(endpoint)), timeout(timeout) {}
  void onRequest(backend::RequestOptions& request) override {
    if (request.path.endsWith(QLatin1Char('/') + endpoint)) request.receiveTimeout = timeout;
  }
  QString endpoint;
  backend::Millis timeout;
};

class SyncFixture : public testsupport::HomeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A reference into the root container, as a screen would pass it.
  platform::Ref ref();
  void setLoggedIn(bool loggedIn);
  void setSession(const QString& company, bool withToken = true);
  void setOnline(bool online);
  // One full cycle, awaited.
  void runCycle();
  // A new run of the program over the same file: a new connection and
  // service, nothing of the last run in memory.
  void restart();
  // The start after a login: its first cycle, awaited.
  void startAndWait();

  // The company's parameter row, with the last synchronisation time.
  void addCompany(const QString& company, const std::optional<QDateTime>& updatedSync = std::nullopt,
                  qint64 intervalMinutes = 25);
  std::optional<QString> storedUpdatedSync(const QString& company);
  // Catalogue records the fake serves for `company` (one customer, product, price).
  void serveSmallCatalogue(const QString& company);
  // Local rows that make the catalogue count as present.
  void addLocalCatalogue(const QString& company);

  // Pending documents.
  void addClosedSale(const QString& company, qint64 id, const QString& estado = "P", const QString& status = "C",
                     const QString& cliente = "0911111111");
  void addOrder(const QString& company, qint64 id, const QString& estado = "P", bool withLines = true,
                const QString& cliente = "0911111111");
  void addLocalCustomer(const QString& company, const QString& idt, const QString& code, const QString& estado);

  db::VentaspData sale(const QString& company, qint64 id);
  db::Ordene order(const QString& company, qint64 id);
  db::Cliente customer(const QString& company, const QString& idt);

  std::vector<fakebackend::LoggedRequest> catalogueRequests() const;

  // A record the back end accepts, with its stored state ("letter value")
  // before and after the back end's answer, and the notice the person at the
  // program reads when that answer cannot be stored, if any: a customer
  // created here, an order and a closed sale of "001".
  struct Record {
    const char* name;
    const char* path;
    Json accepted;
    std::function<void()> add;
    std::function<std::string()> stored;
    std::string before;
    std::string answered;
    std::string told;
  };
  std::vector<Record> acceptedRecords();

  fakebackend::FakeBackend fake;
  std::unique_ptr<fakebackend::SyncRoutes> routes;
  std::shared_ptr<db::AppDatabase> database;
  std::shared_ptr<backend::HttpClient> http;
  std::shared_ptr<backend::SyncService> service;
  std::shared_ptr<testsupport::RecordingNotices> notices;
};

}  // namespace synctest
