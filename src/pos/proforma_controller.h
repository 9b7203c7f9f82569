#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace db {
class AppDatabase;
}

namespace pos {

// One line of a saved quote as the quote screen shows it.
struct ProformaLinea {
  QString producto;
  QString descripcion;  // the product code when the product is gone
  double cantidad = 0.0;
  double precio = 0.0;
  bool iva = false;
  double subtotal = 0.0;
  bool fraccion = false;
  double factor = 1.0;  // 1 when the product is gone
};

// Prints a saved quote on the company's configured printer and answers with
// the print result map ("ok", "message"); the ticket printing provides it.
using ProformaPrint = std::function<QCoro::Task<QVariantMap>(db::AppDatabase& database, qint64 proformaId)>;

// A replacement for the printing of quotes, found in the service locator by
// type; without one the cart screen's quotes print with `printProformaTicket`.
struct ProformaPrinter {
  ProformaPrint print;
};

// The quote screen's state: the lines and note of one saved quote of the
// session's company (whatever its status), and its printing.
class ProformaController : public QObject {
  Q_OBJECT
 public:
  ProformaController(db::AppDatabase& database, qint64 proformaId, QObject* parent = nullptr);

  void onStart() { onInit(); }
  // Reads the quote.
  void onInit() { cargarProforma(); }
  void cargarProforma();

  qint64 proformaId() const { return _proformaId; }
  const std::vector<ProformaLinea>& lineas() const { return _lineas; }
  // The first line's note; none for a quote without lines.
  const std::optional<QString>& notas() const { return _notas; }

  // Shows "Imprimiendo...", prints through `print` and shows the outcome;
  // never fails.
  QCoro::Task<void> imprimir(ProformaPrint print);

 signals:
  void changed();

 private:
  db::AppDatabase& _db;
  qint64 _proformaId;
  std::vector<ProformaLinea> _lineas;
  std::optional<QString> _notas;
};

}  // namespace pos
