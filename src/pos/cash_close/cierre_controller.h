#pragma once

// The controller of the cash-close screen: finds the till of the logged-in
// user, loads from the back end what the close covers and its payment-form
// summary, holds the cashier's four totals, and runs the close: it discards
// closed sales without any value, refuses while closed sales wait to be
// uploaded, posts the close, stamps the till's uploaded sales with the close
// number and prints the close ticket.
//
// The close's post holds the program's quit (platform::ProgramQuit::Hold)
// from before it goes out until its answer is stored, as the uploads do, and
// no close starts once the quit began. A close whose answer does not settle
// it is kept as unanswered (UnansweredCloses) and the screen says so.
#include "pos/cash_close/close_data.h"
#include "pos/cash_close/unanswered_closes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace backend {
class ApiService;
}
namespace db {
class AppDatabase;
}

namespace pos {

class CierreController : public QObject {
  Q_OBJECT
 public:
  // Prints the close ticket from the close report's document counts
  // ("jsonrpt1") and summary ("jsonrpt"); `printCloseTicket` unless replaced.
  // Its failures are ignored.
  using TicketPrinter = std::function<QCoro::Task<void>(db::AppDatabase& database, Json counts, Json summary)>;

  static constexpr const char* kDefaultCaja = "001";
  static constexpr const char* kDiscardedMessage = "Venta descartada en el cierre: sin precio ni formas de pago.";
  static constexpr const char* kEfectivoLabel = "Total efectivo en caja";

  CierreController(std::shared_ptr<backend::ApiService> api, db::AppDatabase& database, QObject* parent = nullptr);

  // The printer of every new controller.
  static void setDefaultTicketPrinter(TicketPrinter printer);
  void setTicketPrinter(TicketPrinter printer) { _ticketPrinter = std::move(printer); }

  const QString& cajaId() const { return _cajaId; }
  bool cajaInitialized() const { return _cajaInitialized; }
  bool isLoading() const { return _isLoading; }
  bool isProcessing() const { return _isProcessing; }
  const std::optional<QString>& errorMessage() const { return _errorMessage; }
  const QString& totalCmptes() const { return _data.totalCmptes; }
  const QString& desde() const { return _data.desde; }
  const QString& hasta() const { return _data.hasta; }
  const QString& periodo() const { return _data.periodo; }
  // The payment-form summary of the till: maps with "codigo", "descripcion",
  // "cantidad" and "monto", as the back end gives them.
  const Json& formasPago() const { return _formasPago; }

  // The cashier's totals, written by the screen's fields.
  double txtProveedor() const { return _txtProveedor; }
  double txtCajaChica() const { return _txtCajaChica; }
  double vlrCxc() const { return _vlrCxc; }
  void setTxtProveedor(double value) { _txtProveedor = value; }
  void setTxtCajaChica(double value) { _txtCajaChica = value; }
  void setVlrCxc(double value) { _vlrCxc = value; }
  // The text of "Total efectivo en caja"; it outlives the screen and is read
  // when the close is sent.
  const QString& efectivoText() const { return _efectivoText; }
  void setEfectivoText(const QString& text) { _efectivoText = text; }
  // Marks the field labelled `label` as holding a text that is not an amount
  // (its value then counts 0), with the rule it broke; the close is refused
  // while one is marked. AmountFault::none clears the mark.
  void setAmountFault(const QString& label, AmountFault fault);

  // Finds the till, then loads the close data and, when that worked, the
  // payment forms. Never throws; a failure ends in `errorMessage`.
  QCoro::Task<void> loadAll();
  // Runs the close. The result: "ok", "message" and, on success, "data" (the
  // close report as received). Never throws. Once the close is posted, its
  // answer is stored even when this controller goes before it comes.
  QCoro::Task<Json> procesarCierre();
  // The closes of this till posted without an answer that settled them,
  // oldest first; none until the till is known.
  std::vector<UnansweredClose> unansweredCloses() const;

  // The service locator's release hook.
  void onClose() {}
  // Tells the screen to rebuild.
  void notify() { emit changed(); }

 signals:
  void changed();

 private:
  void _ensureCajaInitialized();
  void _initCajaIdFromDb();
  QCoro::Task<void> _loadDatosCierre();
  QCoro::Task<void> _loadFormasPago();
  // An ApiException gives its message; any other failure `prefix` and its text form.
  void _recordLoadFailure(const std::exception_ptr& failure, const char* prefix);
  // Throws when the sales cannot be read: the close must not go on unchecked.
  bool _hasClosedSalesNotSent();
  int _descartarVentasSinValor(const QString& empresa);
  QCoro::Task<void> _printTicket(Json report);
  Json _finish(bool ok, const QString& message, std::optional<Json> data = std::nullopt);

  std::shared_ptr<backend::ApiService> _api;
  db::AppDatabase& _db;
  TicketPrinter _ticketPrinter;

  QString _cajaId = QString::fromLatin1(kDefaultCaja);
  bool _cajaInitialized = false;
  bool _isLoading = false;
  bool _isProcessing = false;
  bool _quitting = false;  // the program's quit began: no close starts
  std::optional<QString> _errorMessage;
  CloseData _data;
  Json _formasPago = Json::array();
  double _txtProveedor = 0.0;
  double _txtCajaChica = 0.0;
  double _vlrCxc = 0.0;
  QString _efectivoText;
  // The fields whose text is not an amount, by label, in the order marked.
  std::vector<std::pair<QString, AmountFault>> _rejectedAmounts;
};

}  // namespace pos
