/*
 * Sends the pending sales one after another and tries to store each outcome before the next sale
 * is looked at. A sale's rows become a JSON payload, the answer is reduced to accepted or not plus
 * a text, and an exception is kept aside until the try block is left. Whether the answer had
 * already accepted the sale then decides between leaving its state alone and marking it "#". Each
 * attempt runs under a quit hold that is told how the attempt ended.
 */
#include "backend/sync/sale_upload.h"

#include "backend/http_client.h"
#include "backend/sync/customer_code.h"
#include "backend/sync/sync_error_text.h"
#include "backend/sync/sync_log.h"
#include "backend/sync/sync_payloads.h"
#include "backend/sync/sync_store.h"
#include "backend/sync/upload_answer.h"
#include "platform/program_quit.h"
#include "platform/service_locator.h"

namespace backend {

QCoro::Task<void> SaleUpload::run() {
  syncLog(QStringLiteral("Buscando ventas pendientes (estado=P y status=C)"));
  const std::vector<db::VentaspData> pending = _context.store.pendingSales(_context.company());
  if (pending.empty()) {
    syncLog(QStringLiteral("No hay ventas pendientes a enviar."));
    co_return;
  }
  SyncStore& store = _context.store;
  const QString& company = _context.company();
  for (const db::VentaspData& sale : pending) {
    // Asked again before each sale, because the session can change while the previous post is
    // awaited. A sale already posted is past this check, so its outcome is still written.
    if (!_context.owner.holds()) {
      syncLog(QStringLiteral("La sesión o la empresa del ciclo cambió: no se envían más ventas."));
      co_return;
    }
    // The program's quit waits for this record's answer, once posted, to be stored.
    platform::ProgramQuit::Hold sending = platform::ProgramQuit::hold();
    const QString id = QString::number(sale.id);
    std::exception_ptr failure;
    bool accepted = false;
    try {
      const auto lines = store.saleLines(company, sale.id);
      const auto payments = store.salePayments(company, sale.id);
      QString warehouse = QStringLiteral("01");
      // The inner try keeps a failed lookup away from the outer handler: the sale then goes out
      // with "01", as it does when the till names no warehouse.
      try {
        warehouse = store.tillWarehouse(company, sale.caja).value_or(warehouse);
      } catch (...) {
      }
      const QString customer = documentCustomerCode(store.database(), company, sale.cliente, QString());
      const PayloadJson payload = salePayload(sale, lines, payments, customer, warehouse);
      const QString path = QStringLiteral("/Cxcp25/saveRegistro");
      auto posting = _context.post(path, payload);
      const Response response = co_await std::move(posting);
      if (!answeredWithBody(response)) {
        store.writeSaleState(sale, QStringLiteral("#"), QString::fromUtf8(kSyncNoConnectionText));
        sending.ended(platform::ProgramQuit::Ending::answerStored);
        syncLog(QStringLiteral("Error HTTP al enviar venta %1: status %2").arg(id).arg(response.statusCode));
        continue;
      }
      const Json answer = uploadAnswerObject(response, true);
      // Set before anything is stored, so that an exception from the lines below is told apart
      // from one raised before the answer was understood.
      accepted = answerAccepted(answer, true);
      const QString message =
          sanitizeSyncError(answerText(answer, "mensaje") ? answerText(answer, "mensaje")
                                                           : answerText(answer, "descripcion"));
      if (accepted) {
        store.acceptSale(sale, message);
        syncLog(QStringLiteral("Venta %1 enviada correctamente").arg(id));
      } else {
        store.writeSaleState(sale, QStringLiteral("#"), message);
        syncLog(QStringLiteral("Error al enviar venta %1: %2").arg(id, message));
      }
      sending.ended(platform::ProgramQuit::Ending::answerStored);
      _context.progress();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure && accepted) {
      // The back end has the sale: posting it again would book it twice.
      sending.ended(platform::ProgramQuit::Ending::answerKept);
      syncLogAcceptedUnstored(QStringLiteral("Venta %1 aceptada").arg(id), failure);
      // The cashier hears of it once, in the words of the order area's send.
      if (auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>()) {
        notices->show(acceptedNotStoredNotice(QStringLiteral("Venta ") + id, QStringLiteral("la venta"), failure));
      }
      _context.progress();
    } else if (failure) {
      // Stays false when this write throws too. The inner catch keeps that second failure from
      // leaving run(), which would skip the remaining sales.
      bool stored = false;
      try {
        store.writeSaleState(sale, QStringLiteral("#"), friendlySyncError(failure));
        stored = true;
      } catch (...) {
      }
      sending.ended(failedPostEnding(failure, stored));
      syncLog(QStringLiteral("Excepción enviando venta %1: %2").arg(id, failureWithTrace(failure)));
      _context.progress();
    }
  }
}

}  // namespace backend
