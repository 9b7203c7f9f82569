#pragma once

#include "backend/json_text.h"
#include "orders/manual_order_send.h"
#include "orders/orden_data.h"
#include "orders/order_summary.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace db {
class AppDatabase;
}
namespace backend {
class ApiService;
class ConnectivityService;
}  // namespace backend

namespace orders {

// The orders dashboard: the company's stored orders not yet accepted
// (state "P" or "E") with their totals, followed by the orders the back end
// lists; the company logo; the back end's summary by period and state; the
// search box; and the rows' "Enviar" (ManualOrderSend). Registered under
// `kTag` by the dashboard screen; other screens ask it to fetch again.
class DashboardController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kTag = "dashboard_controller";
  static constexpr int kSearchDelayMs = 500;
  static constexpr int kSearchMinChars = 4;
  static constexpr int kMaxLocalOrders = 50;

  explicit DashboardController(std::shared_ptr<db::AppDatabase> database);

  // Called once by the service locator on registration: connectivity, then
  // the logo and a first fetch (without back-end rows until `init`).
  void onStart();
  // Sets the back-end service and fetches again.
  QCoro::Task<void> init(std::shared_ptr<backend::ApiService> api);

  // Local rows, then the back end's (only while connected); the newest
  // fetch started is the one shown.
  QCoro::Task<void> fetchOrdenes(std::optional<QString> query = std::nullopt);
  std::vector<OrdenData> getOrdenesPendientes(const std::optional<QString>& query);
  QCoro::Task<void> loadLogo();
  QCoro::Task<void> refreshForNewEmpresa();
  // The stored order that a listed number stands for: the number as it is,
  // then as a plain integer, then padded to six digits. None when there is
  // none, or when a number matches more than one order.
  std::optional<LocalMatch> verificarOrdenLocal(const QString& n);

  // The search field: 1 to 3 characters wait; empty fetches at once; 4 or
  // more fetch 500 ms after the last change.
  void onSearchChanged(const QString& text);
  void clearSearch();
  const QString& searchText() const { return _searchText; }

  // The back end's summary; a failure or an answer without "success" true
  // keeps the summary shown before.
  QCoro::Task<void> cargarResumen();
  const std::optional<backend::Json>& resumen() const { return _resumen; }
  std::vector<ResumenGrupo> resumenGrupos() const;
  bool cargandoResumen() const { return _cargandoResumen; }

  // "Enviar" of a row; after an acceptance the company data, the list and
  // the summary are reloaded.
  QCoro::Task<void> enviarOrden(qint64 localId, QString empresaId, QString colnoorden);
  // The sending in progress, for the screen's modal progress dialog.
  const ManualOrderSend* sending() const { return _sender.get(); }

  static QString formatDate(const QDateTime& date);
  static QString errorMessageOf(std::exception_ptr failure);

  bool isLoading() const { return _isLoading; }
  const std::optional<QString>& errorMessage() const { return _errorMessage; }
  const std::vector<OrdenData>& listaOrdenes() const { return _listaOrdenes; }
  int totalOrdenes() const { return _totalOrdenes; }
  const QString& empresaId() const { return _empresaId; }
  const std::optional<QByteArray>& logoBytes() const { return _logoBytes; }

 signals:
  void changed();

 private:
  std::optional<LocalMatch> findByNumber(const QString& noorden);
  ManualOrderSend& sender();
  void startSearch(const QString& text);

  std::shared_ptr<db::AppDatabase> _db;
  std::shared_ptr<backend::ApiService> _api;
  backend::ConnectivityService* _connectivityService = nullptr;
  bool _isLoading = false;
  std::optional<QString> _errorMessage;
  std::vector<OrdenData> _listaOrdenes;
  int _totalOrdenes = 0;
  QString _empresaId;
  std::optional<QByteArray> _logoBytes;
  quint64 _fetch = 0;  // the newest fetch started
  QString _searchText;
  QTimer _searchDebounce;
  std::optional<backend::Json> _resumen;
  bool _cargandoResumen = false;
  std::unique_ptr<ManualOrderSend> _sender;
};

}  // namespace orders
