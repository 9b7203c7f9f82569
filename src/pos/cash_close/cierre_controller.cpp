#include "pos/cash_close/cierre_controller.h"

#include "pos/cash_close/close_stamp.h"
#include "pos/cash_close/close_ticket.h"
#include "pos/typed_amount.h"

#include "backend/api_exception.h"
#include "backend/api_service.h"
#include "backend/auth_storage.h"
#include "backend/json_text.h"
#include "backend/sync/upload_answer.h"
#include "db/app_database.h"
#include "db/kept_states.h"
#include "platform/log.h"
#include "platform/program_quit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QUuid>

#include <exception>
#include <memory>
#include <utility>

namespace pos {

namespace {

CierreController::TicketPrinter& defaultTicketPrinter() {
  static CierreController::TicketPrinter printer = printCloseTicket;
  return printer;
}

// The text form of a failure that is not an ApiException.
QString failureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const backend::NetworkException& e) {
    return e.toString();
  } catch (const backend::ApiException& e) {
    return e.toString();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown failure");
  }
}

// The session company as text; empty without a session.
QString sessionCompany() { return backend::AuthStorage::companyId().value_or(QString()); }

const QString kPendingOrFailed[] = {QStringLiteral("P"), QStringLiteral("#")};

const QString kLogPrefix = QStringLiteral("[CIERRE] ");

// Whether the back end turned the close down: it answered with a status of
// 4xx. No answer, a time-out, a 5xx (a gateway's among them) or any other
// answer leave it open whether the close was booked.
bool refusedByTheBackEnd(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const backend::ApiException& e) {
    return e.statusCode() >= 400 && e.statusCode() < 500;
  } catch (...) {
    return false;
  }
}

// While a close's post waits for its answer: the log names the close when the
// program's quit begins, and again when the program ends before the answer.
class CloseOnItsWay {
 public:
  explicit CloseOnItsWay(const UnansweredClose& close) {
    const QString what = close.describe();
    _quitting = QObject::connect(&platform::ProgramQuit::instance(), &platform::ProgramQuit::quitting,
                                 [what, said = std::make_shared<bool>(false)] {
      if (std::exchange(*said, true)) return;  // told again at every close of the window
      platform::logLine(kLogPrefix + QStringLiteral("El programa se cierra con un cierre de caja en camino (") + what +
                        QStringLiteral("): se espera su respuesta."));
    });
    if (QCoreApplication::instance()) {
      _ending = QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [what] {
        platform::logLine(kLogPrefix + QStringLiteral("El programa terminó sin la respuesta del cierre de caja (") +
                          what +
                          QStringLiteral("). El servidor pudo haberlo registrado; la pantalla de cierre lo dirá "
                                         "al próximo inicio."));
      });
    }
  }
  ~CloseOnItsWay() {
    QObject::disconnect(_quitting);
    QObject::disconnect(_ending);
  }
  CloseOnItsWay(const CloseOnItsWay&) = delete;
  CloseOnItsWay& operator=(const CloseOnItsWay&) = delete;

 private:
  QMetaObject::Connection _quitting;
  QMetaObject::Connection _ending;
};

}  // namespace

CierreController::CierreController(std::shared_ptr<backend::ApiService> api, db::AppDatabase& database,
                                   QObject* parent)
    : QObject(parent), _api(std::move(api)), _db(database), _ticketPrinter(defaultTicketPrinter()) {
  // As the uploads do: nothing more is sent once the program's quit began.
  connect(&platform::ProgramQuit::instance(), &platform::ProgramQuit::quitting, this, [this] { _quitting = true; });
}

void CierreController::setDefaultTicketPrinter(TicketPrinter printer) { defaultTicketPrinter() = std::move(printer); }

void CierreController::setAmountFault(const QString& label, AmountFault fault) {
  std::erase_if(_rejectedAmounts, [&label](const auto& rejected) { return rejected.first == label; });
  if (fault != AmountFault::none) _rejectedAmounts.emplace_back(label, fault);
}

// ---- Till ----

void CierreController::_ensureCajaInitialized() {
  if (!_cajaInitialized) _initCajaIdFromDb();
}

// The lookup reads the session and the database synchronously, so it runs
// once per controller and every caller sees its result.
void CierreController::_initCajaIdFromDb() {
  QString caja = QString::fromLatin1(kDefaultCaja);
  try {
    const Json session = backend::AuthStorage::getUserData().value_or(Json::object());
    const auto login = session.find("usr_id");
    if (login != session.end() && login->is_string() && !login->get<std::string>().empty()) {
      const db::UsuariosTable& usuarios = _db.usuarios();
      const auto row =
          _db.select(usuarios).where(usuarios.login.eq(QString::fromStdString(login->get<std::string>()))).getSingleOrNull();
      if (row) caja = row->caja;
    }
  } catch (const std::exception&) {
    caja = QString::fromLatin1(kDefaultCaja);
  }
  _cajaId = caja;
  _cajaInitialized = true;
  notify();
}

// ---- Loading ----

QCoro::Task<void> CierreController::loadAll() {
  QPointer<CierreController> self(this);
  _isLoading = true;
  _errorMessage.reset();
  notify();
  try {
    _ensureCajaInitialized();
    // A close answered while the disk had no room for its number: its sales
    // take it now, if they can.
    stampAnsweredCloses(_db, sessionCompany(), _cajaId);
    co_await _loadDatosCierre();
    if (!self) co_return;
    if (!_errorMessage) co_await _loadFormasPago();
    if (!self) co_return;
  } catch (...) {
    if (!self) co_return;
    _errorMessage = failureText(std::current_exception());
  }
  _isLoading = false;
  notify();
}

QCoro::Task<void> CierreController::_loadDatosCierre() {
  QPointer<CierreController> self(this);
  std::exception_ptr failure;
  try {
    auto request = _api->getDatosCierre(_cajaId);
    const Json answer = co_await std::move(request);
    if (!self) co_return;
    _data = CloseData::fromAnswer(answer);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) _recordLoadFailure(failure, "Error al obtener datos de cierre: ");
  notify();
}

QCoro::Task<void> CierreController::_loadFormasPago() {
  QPointer<CierreController> self(this);
  std::exception_ptr failure;
  try {
    auto request = _api->getFormasPagoCierre(_cajaId);
    const Json rows = co_await std::move(request);
    if (!self) co_return;
    Json copy = Json::array();
    for (const Json& row : rows) copy.push_back(row.is_object() ? row : Json::object());
    _formasPago = std::move(copy);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) _recordLoadFailure(failure, "Error al cargar formas de pago: ");
  notify();
}

void CierreController::_recordLoadFailure(const std::exception_ptr& failure, const char* prefix) {
  try {
    std::rethrow_exception(failure);
  } catch (const backend::ApiException& e) {
    _errorMessage = e.message();
  } catch (...) {
    _errorMessage = QString::fromUtf8(prefix) + failureText(failure);
  }
}

// ---- Close ----

Json CierreController::_finish(bool ok, const QString& message, std::optional<Json> data) {
  _isProcessing = false;
  notify();
  Json result{{"ok", ok}, {"message", message.toStdString()}};
  if (data) result["data"] = std::move(*data);
  return result;
}

QCoro::Task<Json> CierreController::procesarCierre() {
  // One close at a time: a second request while one runs would post the
  // close twice.
  if (_isProcessing) co_return Json{{"ok", false}, {"message", "El cierre ya se está procesando."}};
  // The program is ending: the close is not sent, as no upload is.
  if (_quitting) {
    co_return Json{{"ok", false}, {"message", "El programa se está cerrando: el cierre de caja no se envió."}};
  }
  QPointer<CierreController> self(this);
  _isProcessing = true;
  notify();

  if (!_data.hasDocuments()) {
    co_return _finish(false, QStringLiteral("No se han cargado los datos de cierre o no tiene comprobantes para "
                                            "cerrar, favor verifique!"));
  }
  // Amounts that do not read as one are refused before anything is touched.
  const AmountReading efectivo = readAmount(_efectivoText);
  auto rejected = _rejectedAmounts;
  if (!efectivo.value) rejected.emplace_back(QString::fromUtf8(kEfectivoLabel), efectivo.fault);
  if (!rejected.empty()) {
    // Each rule broken, once, after the fields that broke it.
    QStringList sentences;
    for (const AmountFault fault : {AmountFault::misplacedComma, AmountFault::notANumber, AmountFault::beyondBound}) {
      QStringList labels;
      for (const auto& [label, broken] : rejected) {
        if (broken == fault) labels << label;
      }
      if (labels.isEmpty()) continue;
      sentences << QStringLiteral("Valor no válido en \"") + labels.join(QStringLiteral("\", \"")) +
                       QStringLiteral("\". ") + amountRule(fault);
    }
    co_return _finish(false, sentences.join(QLatin1Char(' ')));
  }
  bool unsent = false;
  try {
    unsent = _hasClosedSalesNotSent();
  } catch (const std::exception& e) {
    co_return _finish(false, QStringLiteral("No se pudo comprobar si quedan ventas sin enviar: ") +
                                 QString::fromUtf8(e.what()));
  }
  if (unsent) {
    co_return _finish(false, QStringLiteral("Existen comprobantes/ventas cerradas que no fueron enviadas o "
                                            "corregidas. Verifique antes de procesar el cierre."));
  }

  const CloseAmounts amounts{*efectivo.value, _txtProveedor, _txtCajaChica, _vlrCxc};
  const QDate fecha = QDate::currentDate();
  const Json request = closeRequest(_cajaId, fecha, _data, amounts);
  // What storing the answer needs, kept here: the screen may be left, and
  // this controller go, while the answer is on its way.
  db::AppDatabase& database = _db;
  const UnansweredClose close{.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                              .empresa = sessionCompany(),
                              .caja = _cajaId,
                              .fecha = fecha.toString(QStringLiteral("yyyy-MM-dd")),
                              .valor = amounts.valor,
                              .sentAt = QDateTime::currentDateTime()};
  // Until its answer settles it, the close counts as unanswered, across a
  // restart too. A store that cannot write keeps it for this run (and logs it).
  UnansweredCloses::add(close);
  platform::logLine(kLogPrefix + QStringLiteral("Se envía el cierre de caja (") + close.describe() +
                    QStringLiteral(")."));
  // The program's quit waits from before the post until its answer is
  // stored; a close is never posted again, and says so if the quit ends first.
  std::optional<platform::ProgramQuit::Hold> holding(
      std::in_place,
      platform::ProgramQuit::CutShort{
          QStringLiteral("el cierre de caja en camino quedará sin confirmar y la pantalla de cierre lo indicará hasta "
                         "el próximo cierre procesado"),
          QStringLiteral("el cierre de caja en camino (") + close.describe() +
              QStringLiteral(") queda sin confirmar; la pantalla de cierre lo indica hasta el próximo cierre "
                             "procesado")});
  std::optional<CloseOnItsWay> onItsWay(std::in_place, close);
  Json report;
  std::exception_ptr failure;
  try {
    auto call = _api->procesarCierre(request);
    report = co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  onItsWay.reset();
  if (failure) {
    if (refusedByTheBackEnd(failure)) {
      // The back end booked nothing: the answer is all there was to store.
      UnansweredCloses::remove(close);
      holding->ended(platform::ProgramQuit::Ending::answerStored);
      holding.reset();
    } else {
      // No answer that settles the close: it stays unanswered.
      platform::logLine(kLogPrefix + QStringLiteral("El cierre de caja quedó sin confirmar (") + close.describe() +
                        QStringLiteral("): ") + failureText(failure) +
                        QStringLiteral(". El servidor pudo haberlo registrado; la pantalla de cierre lo dice hasta "
                                       "el próximo cierre procesado."));
      // What is stored of it is the mark that it stays unconfirmed; the next
      // start does not post it again.
      holding->ended(backend::failedPostEnding(failure, true),
                     QStringLiteral("el cierre de caja en camino quedó sin confirmar (") + close.describe() +
                         QStringLiteral("); la pantalla de cierre lo indica hasta el próximo cierre procesado"));
      holding.reset();
    }
    if (!self) co_return Json{{"ok", false}, {"message", ""}};
    try {
      std::rethrow_exception(failure);
    } catch (const backend::ApiException& e) {
      co_return _finish(false, e.message());
    } catch (...) {
      co_return _finish(false, QStringLiteral("Error inesperado: ") + failureText(failure));
    }
  }

  // Stored, or its number kept for a disk without room: the quit need not
  // wait for the ticket (it waits for the kept number).
  const StoredAnswer stored = storeCloseAnswer(database, close, report);
  holding->ended(stored.ending, stored.words);
  holding.reset();
  if (!self) co_return Json{{"ok", true}, {"message", "Cierre procesado correctamente"}, {"data", report}};
  co_await _printTicket(report);
  if (!self) co_return Json{{"ok", true}, {"message", "Cierre procesado correctamente"}, {"data", report}};
  co_return _finish(true, QStringLiteral("Cierre procesado correctamente"), report);
}

std::vector<UnansweredClose> CierreController::unansweredCloses() const {
  if (!_cajaInitialized) return {};
  return UnansweredCloses::of(sessionCompany(), _cajaId);
}

QCoro::Task<void> CierreController::_printTicket(Json report) {
  const auto summary = report.find("jsonrpt");
  if (summary == report.end() || summary->is_null() || !_ticketPrinter) co_return;
  const auto counts = report.find("jsonrpt1");
  try {
    auto printing = _ticketPrinter(_db, counts == report.end() ? Json() : *counts, *summary);
    co_await std::move(printing);
  } catch (...) {
    // The close is done; a ticket that cannot be printed does not undo it.
  }
}

// ---- Sales of the till ----

bool CierreController::_hasClosedSalesNotSent() {
  _ensureCajaInitialized();
  const QString empresa = sessionCompany();
  if (empresa.isEmpty() || empresa == QStringLiteral("000")) return false;
  _descartarVentasSinValor(empresa);
  const db::VentaspTable& t = _db.ventasp();
  // A sale the back end accepted is sent, also while the disk has had no room
  // to store its state (db::KeptStates).
  return _db.select(t)
      .where(t.empresaId.eq(empresa) && t.caja.eq(_cajaId) && t.status.eq(QStringLiteral("C")) &&
             t.estado.isIn({kPendingOrFailed[0], kPendingOrFailed[1]}) &&
             t.id.notIn(db::KeptStates::saleIds(_db, empresa)))
      .limit(1)
      .getSingleOrNull()
      .has_value();
}

int CierreController::_descartarVentasSinValor(const QString& empresa) {
  int discarded = 0;
  try {
    const db::VentaspTable& t = _db.ventasp();
    const db::Ventasp1Table& lines = _db.ventasp1();
    const db::Ventasp2Table& payments = _db.ventasp2();
    const std::vector<db::VentaspData> candidates =
        _db.select(t)
            .where(t.empresaId.eq(empresa) && t.caja.eq(_cajaId) && t.status.eq(QStringLiteral("C")) &&
                   t.estado.isIn({kPendingOrFailed[0], kPendingOrFailed[1]}) && t.neto.le(0.0) &&
                   t.id.notIn(db::KeptStates::saleIds(_db, empresa)))
            .get();
    for (const db::VentaspData& sale : candidates) {
      if (sale.cambio > 0.0) continue;
      const bool pricedLine = _db.select(lines)
                                  .where(lines.empresaId.eq(empresa) && lines.id.eq(sale.id) &&
                                         (lines.precio.gt(0.0) || lines.total.gt(0.0)))
                                  .limit(1)
                                  .getSingleOrNull()
                                  .has_value();
      if (pricedLine) continue;
      const bool payment = _db.select(payments)
                               .where(payments.empresaId.eq(empresa) && payments.id.eq(sale.id) &&
                                      payments.monto.gt(0.0))
                               .limit(1)
                               .getSingleOrNull()
                               .has_value();
      if (payment) continue;
      db::VentaspCompanion discard;
      discard.estado = QStringLiteral("B");
      discard.errormsg = QString::fromUtf8(kDiscardedMessage);
      discard.updatedAt = QDateTime::currentDateTime();
      _db.update(t, t.empresaId.eq(empresa) && t.id.eq(sale.id), discard);
      ++discarded;
    }
  } catch (const std::exception&) {
    // The sales discarded so far stay discarded.
  }
  return discarded;
}

}  // namespace pos
