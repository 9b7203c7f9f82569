#pragma once

// The order area over real HTTP: a fake back end on 127.0.0.2 that the
// configuration points at, a fresh database in a temporary home, a session
// of the user "Vendedor1" in the company "001", and a recording notice sink.
#include "backend/backend_fixture.h"

#include "backend/api_service.h"
#include "backend/connectivity_service.h"
#include "db/app_database.h"
#include "support/recording_fakes.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace orders {
class ProductsFlowController;
}

namespace orderstest {

using backendtest::Json;
using backendtest::Reply;
using testsupport::runTask;

// Connectivity changes that a test reports.
class ManualConnectivity : public backend::ConnectivitySource {
 public:
  void subscribe(Listener listener) override { _listener = std::move(listener); }
  void report(bool online) {
    if (_listener) _listener({online ? backend::ConnectionKind::wired : backend::ConnectionKind::none});
  }

 private:
  Listener _listener;
};

class OrdersTest : public backendtest::BackendTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The back end's path of an order-area call ("/getParamsVendedor").
  static std::string ordersPath(const char* rest);
  void answerParamsVendedor(const Reply& reply);
  void setSession(const QString& company, const QString& login = QStringLiteral("Vendedor1"));

  // Rows of the company "001" unless told otherwise.
  void addProduct(const QString& code, double precio, double descto = 0, const QString& impuesto = "S",
                  std::optional<double> existencia = 10.0, const QString& servicio = "N",
                  const QString& priceList = "01", const QString& company = "001");
  void addRange(const QString& code, double desde, double hasta, double precio, double porcentaje);
  void addCustomer(const QString& idt, const QString& impuesto = "IVA15", const QString& estado = "A",
                   const QString& company = "001");
  void addTax(const QString& code, double porcentaje, const QString& estado = "A");
  void addUser(const QString& login, const QString& vendedor);
  void setDiscountPermission(const QString& value);
  // Prepares `flow` over the test's database (once) and chooses the customer `idt` with its products.
  void chooseCustomer(orders::ProductsFlowController& flow, const QString& idt);

  // A connectivity service (online at first) that `network` switches;
  // registered in the service locator with `registered`.
  void useConnectivity(bool registered);
  // A back-end client and a recording navigator, registered in the service locator.
  std::shared_ptr<testsupport::RecordingNavigator> useRecordingNavigator();

  std::vector<db::Ordene> orders(const QString& company = "001");
  std::vector<db::Ordenes1Data> orderLines(qint64 id, const QString& company = "001");

  std::shared_ptr<db::AppDatabase> database;
  std::shared_ptr<backend::ApiService> api;
  std::shared_ptr<testsupport::RecordingNotices> notices;
  ManualConnectivity* network = nullptr;
  std::shared_ptr<backend::ConnectivityService> connectivity;
};

}  // namespace orderstest
