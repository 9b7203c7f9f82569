#include "orders/manual_order_send.h"

#include "backend/api_service.h"
#include "backend/sync/order_payload.h"
#include "backend/sync/sync_error_text.h"
#include "backend/sync/sync_log.h"
#include "backend/sync/sync_store.h"
#include "backend/sync/upload_answer.h"
#include "db/app_database.h"
#include "db/disk_full.h"
#include "db/kept_states.h"
#include "platform/log.h"
#include "platform/notices.h"
#include "platform/program_quit.h"
#include "orders/status_colors.h"
#include "platform/service_locator.h"

#include <QPointer>

#include <stdexcept>

namespace orders {
namespace {

// What a send that failed on its way tells. An order the back end accepted is
// sent, whatever failed here: what could not be stored is its new state, kept
// (db::KeptStates, the order held) and written as soon as the database takes
// a write; only a disk still full when the program closes loses it.
platform::Notice failedSendNotice(std::exception_ptr failure, const QString& colnoorden, bool accepted) {
  if (accepted) return backend::acceptedNotStoredNotice(QStringLiteral("Orden ") + colnoorden, QStringLiteral("la orden"), failure);
  const QString text = db::isDiskFull(failure)
                           ? db::diskFullMessage(QStringLiteral("No se pudo enviar la orden ") + colnoorden)
                           : QStringLiteral("Error inesperado: ") + backend::failureText(failure);
  return platform::Notice{.message = text, .durationMs = 3000, .background = ManualOrderSend::kRed};
}

}  // namespace

const QColor ManualOrderSend::kOrange = statusColors::orange();
const QColor ManualOrderSend::kRed = statusColors::red();
const QColor ManualOrderSend::kGreen = statusColors::green();

ManualOrderSend::ManualOrderSend(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<backend::ApiService> api,
                                 Hooks hooks)
    : _db(std::move(database)), _api(std::move(api)), _hooks(std::move(hooks)) {}

void ManualOrderSend::mostrarMensaje(const QString& text, const QColor& color, int durationMs) {
  platform::logLine(QStringLiteral("[ORDENES] ") + text);
  auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>();
  if (!notices) return;
  notices->show(platform::Notice{.title = QString(),
                                 .message = text,
                                 .position = platform::Notice::Position::Bottom,
                                 .durationMs = durationMs,
                                 .background = color,
                                 .foreground = Qt::white});
}

void ManualOrderSend::setSending(bool sending, const QString& text) {
  if (_sending == sending && _progressText == text) return;
  _sending = sending;
  _progressText = text;
  emit changed();
}

std::optional<QString> ManualOrderSend::estadoOrdenLocal(qint64 localId, const QString& empresaId) {
  auto& t = _db->ordenes();
  const auto row = _db->select(t).where(t.empresaId.eq(empresaId) && t.id.eq(localId)).getSingleOrNull();
  if (!row) return std::nullopt;
  // An accepted order whose state is not stored yet is sent ("X").
  return db::KeptStates::shown(*_db, *row).estado;
}

QCoro::Task<void> ManualOrderSend::enviarOrdenIndividual(qint64 localId, QString empresaId, QString colnoorden) {
  QPointer<ManualOrderSend> self(this);
  std::shared_ptr<db::AppDatabase> database = _db;  // kept alive across the post
  std::shared_ptr<backend::ApiService> api = _api;
  backend::SyncStore store(*database);
  db::Ordene key;
  key.empresaId = empresaId;
  key.id = localId;
  bool claimed = false;
  bool accepted = false;
  // Taken with the order: the program's quit waits for its answer to be stored.
  std::optional<platform::ProgramQuit::Hold> sending;
  try {
    if (!store.claimOrder(key)) {
      const std::optional<QString> estado = estadoOrdenLocal(localId, empresaId);
      if (estado == QStringLiteral("X")) {
        mostrarMensaje(QStringLiteral("La orden ") + colnoorden + QStringLiteral(" ya fue enviada."), kOrange);
      } else if (estado == QStringLiteral("E")) {
        mostrarMensaje(QStringLiteral("La orden ") + colnoorden +
                           QStringLiteral(" ya se está enviando. Espere un momento."),
                       kOrange);
      } else {
        mostrarMensaje(QStringLiteral("La orden ") + colnoorden +
                           QStringLiteral(" ya no está disponible para envío manual."),
                       kOrange);
      }
      if (self && _hooks.refreshList) {
        auto refresh = _hooks.refreshList();
        co_await std::move(refresh);
      }
      co_return;
    }
    claimed = true;
    sending.emplace();
    setSending(true, QStringLiteral("Enviando orden ") + colnoorden + QStringLiteral("..."));
    auto& t = database->ordenes();
    const auto order = database->select(t).where(t.empresaId.eq(empresaId) && t.id.eq(localId)).getSingleOrNull();
    if (!order) {
      setSending(false);
      store.restoreOrder(key);
      mostrarMensaje(QStringLiteral("Error: Orden no encontrada"), kRed);
      co_return;
    }
    const std::vector<db::Ordenes1Data> lines = store.orderLines(*order);
    if (lines.empty()) {
      setSending(false);
      store.restoreOrder(key);
      mostrarMensaje(QStringLiteral("Error: Orden sin líneas de detalle"), kRed);
      co_return;
    }
    if (!api) throw std::runtime_error("El servicio de API no está disponible");
    backend::Json payload = backend::orderUploadPayload(*database, *order, lines);
    auto post = api->saveOrden(std::move(payload), empresaId);
    const backend::Json answer = co_await std::move(post);
    if (self) setSending(false);
    if (backend::answerAccepted(answer, false)) {
      accepted = true;
      const QString documento = backend::answerText(answer, "documento").value_or(QString());
      store.acceptOrder(*order, documento);
      sending->ended(platform::ProgramQuit::Ending::answerStored);
      QString text = QStringLiteral("Orden ") + colnoorden + QStringLiteral(" enviada exitosamente");
      if (!documento.isEmpty()) text += QStringLiteral("\nDocumento: ") + documento;
      mostrarMensaje(text, kGreen);
    } else {
      store.restoreOrder(key);
      sending->ended(platform::ProgramQuit::Ending::answerStored);
      mostrarMensaje(QStringLiteral("Error al enviar orden: ") +
                         backend::answerText(answer, "mensaje").value_or(QStringLiteral("Error desconocido")),
                     kRed);
      co_return;
    }
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (self) setSending(false);
    // Only the claim taken here is given back, and never after the back end
    // accepted the order: a second post would store it twice.
    if (sending) sending->ended(accepted ? platform::ProgramQuit::Ending::answerKept
                                         : backend::failedPostEnding(failure, false));
    if (claimed && !accepted) {
      try {
        store.restoreOrder(key);
        sending->ended(backend::failedPostEnding(failure, true));
      } catch (...) {
        platform::logLine(QStringLiteral("[ORDENES] No se pudo devolver la orden a pendiente: ") +
                          backend::failureText(std::current_exception()));
      }
    }
    // The longer words of an order sent but not stored stay as long as a notice may.
    const platform::Notice notice = failedSendNotice(failure, colnoorden, accepted);
    mostrarMensaje(notice.message, notice.background, notice.durationMs);
    // Sent, its state kept: the dashboard shows it as the back end left it, as after a stored send.
    if (!accepted) co_return;
  }
  sending.reset();
  // Accepted: the dashboard reloads; a failing reload does not turn the success into an error.
  if (!self || !_hooks.refreshAll) co_return;
  try {
    auto refresh = _hooks.refreshAll();
    co_await std::move(refresh);
  } catch (...) {
    platform::logLine(QStringLiteral("[ORDENES] Error refrescando el tablero: ") +
                      backend::failureText(std::current_exception()));
  }
}

}  // namespace orders
