#pragma once

#include "backend/json_text.h"
#include "db/tables/ventasp.h"
#include "printing/print_result.h"
#include "printing/ticket_service.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace db {
class AppDatabase;
}

namespace till {

// The filter of the sales list: every sale, those waiting to be sent ("P"),
// those whose upload failed ("#").
enum class VentaFiltro { todas, pendientes, error };

// "VentaFiltro.todas", ...
QString ventaFiltroName(VentaFiltro filtro);

// One sale of the list.
struct VentaItem {
  db::VentaspData venta;
  QString clienteNombre;
  double total = 0;
  QString estadoLabel;  // "Cerrada", "Enviada", "Activa", "Error" or the bare status
  QString detalle;      // the notes, or the upload error for the user
  std::optional<qint64> fecha;  // milliseconds since the epoch

  // Whether its ticket can be printed again (a closed or sent sale).
  bool printable() const;
};

// The sales list of the till's first tab: the cashier's sales at the company
// that no cash close has taken yet, newest first, at most 50, with the
// company logo, the till's description and the reprint of a ticket.
// Registered by type while the tab lives.
class HomeController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxVentas = 50;

  explicit HomeController(std::shared_ptr<db::AppDatabase> db);

  std::shared_ptr<db::AppDatabase> db;
  // Shared with the print jobs: a reprint still waiting for its printer when
  // the list goes (logout, company switch) keeps its service to the end.
  std::shared_ptr<printing::TicketService> ticketService = std::make_shared<printing::TicketService>();
  QString ciadefault;
  std::optional<QByteArray> logoBytes;
  std::vector<VentaItem> ventas;
  bool isLoading = false;
  bool isPrinting = false;
  VentaFiltro filtro = VentaFiltro::todas;

  // Starts loading the logo and the list.
  void onStart();

  // Rebuilds the list from the database; never fails outward.
  QCoro::Task<void> loadVentas();
  QCoro::Task<void> loadLogo();
  // The description of the session user's till, or "Sin caja activa"; none
  // without a session user.
  QCoro::Task<std::optional<QString>> getCajaDescripcion();
  // Another filter (or the same one over an empty list) reloads the list.
  QCoro::Task<void> setFiltroVentas(VentaFiltro value);
  // Prints the sale's ticket again on the company's printer; the print
  // result map, never a failure.
  QCoro::Task<printing::PrintResult> printVenta(db::VentaspData venta);

  // The row's JSON form, or none.
  static std::optional<backend::Json> toJsonSafe(const db::VentaspData& row);
  // The label and the detail of a sale from its upload state and status.
  static std::pair<QString, QString> estadoOf(const db::VentaspData& row);

 signals:
  void changed();

 private:
  void _readCompany();
};

}  // namespace till
