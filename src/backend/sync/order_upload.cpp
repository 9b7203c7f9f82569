/*
 * Sends one company's pending orders strictly one after another, awaiting each answer before the
 * next order is claimed. A claimed order is posted and then accepted or restored according to the
 * answer. Exceptions are kept per order and handled after the try block, where `accepted` tells a
 * failed post from an acceptance that could not be stored.
 */
#include "backend/sync/order_upload.h"

#include "backend/http_client.h"
#include "backend/sync/order_payload.h"
#include "backend/sync/sync_log.h"
#include "backend/sync/sync_store.h"
#include "backend/sync/upload_answer.h"
#include "platform/program_quit.h"

namespace backend {

QCoro::Task<void> OrderUpload::run() {
  syncLog(QStringLiteral("Buscando órdenes pendientes (estado=P)"));
  // This list is read once, so an order may have changed state by its turn; claimOrder settles
  // that.
  const std::vector<db::Ordene> pending = _context.store.pendingOrders(_context.company());
  if (pending.empty()) {
    syncLog(QStringLiteral("No hay órdenes pendientes a enviar."));
    co_return;
  }
  for (const db::Ordene& order : pending) {
    // The session can change while the coroutine waits for the previous answer, hence a look
    // before each claim.
    if (!_context.owner.holds()) {
      syncLog(QStringLiteral("La sesión o la empresa del ciclo cambió: no se envían más órdenes."));
      co_return;
    }
    // The program's quit waits for this record's answer, once posted, to be stored.
    platform::ProgramQuit::Hold sending = platform::ProgramQuit::hold();
    const QString id = QString::number(order.id);
    std::exception_ptr failure;
    bool accepted = false;
    try {
      // A refused claim leaves the order untouched, since restoring it could release an order that
      // another send holds.
      if (!_context.store.claimOrder(order)) {
        syncLog(QStringLiteral("Orden %1 ya está siendo enviada o ya fue enviada. Se omite.").arg(id));
        continue;
      }
      const std::vector<db::Ordenes1Data> lines = _context.store.orderLines(order);
      if (lines.empty()) {
        // The claim has already been made, so the order must be put back before it is skipped.
        _context.store.restoreOrder(order);
        syncLog(QStringLiteral("Orden %1 no tiene líneas de detalle, saltando...").arg(id));
        continue;
      }
      const PayloadJson payload = orderUploadPayload(_context.store.database(), order, lines);
      const QString path = QStringLiteral("/Cxcp30/saveRegistro");
      auto posting = _context.post(path, payload);
      const Response response = co_await std::move(posting);
      if (!answeredWithBody(response)) {
        _context.store.restoreOrder(order);
        sending.ended(platform::ProgramQuit::Ending::answerStored);
        syncLog(QStringLiteral("Error HTTP al enviar orden %1: %2").arg(id).arg(response.statusCode));
        continue;
      }
      const Json answer = uploadAnswerObject(response, true);
      // Set before acceptOrder runs: if that write throws, the order must not be restored to
      // pending and posted twice.
      accepted = answerAccepted(answer, false);
      if (accepted) {
        const QString documento = answerText(answer, "documento").value_or(QString());
        _context.store.acceptOrder(order, documento);
        syncLog(QStringLiteral("Orden enviada correctamente. ID=%1, NoOrden=%2, Documento=%3")
                    .arg(id, order.noorden, documento));
      } else {
        _context.store.restoreOrder(order);
        syncLog(QStringLiteral("Error al enviar orden %1: %2")
                    .arg(id, answerText(answer, "mensaje").value_or(QStringLiteral("Error desconocido"))));
      }
      sending.ended(platform::ProgramQuit::Ending::answerStored);
      _context.progress();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure && accepted) {
      // The back end has the order; it stays held, so nothing posts it again, until its "X" is stored.
      sending.ended(platform::ProgramQuit::Ending::answerKept);
      syncLogAcceptedUnstored(QStringLiteral("Orden %1 aceptada").arg(id), failure);
      _context.progress();
    } else if (failure) {
      // A failing restore leaves the upload: the remaining orders wait for the next cycle.
      sending.ended(failedPostEnding(failure, false));
      _context.store.restoreOrder(order);
      // The earlier ending was given before the restore, so it stands if restoreOrder throws; true
      // is passed only after the restore has returned.
      sending.ended(failedPostEnding(failure, true));
      syncLog(QStringLiteral("Excepción enviando orden %1: %2").arg(id, failureWithTrace(failure)));
      _context.progress();
    }
  }
}

}  // namespace backend
