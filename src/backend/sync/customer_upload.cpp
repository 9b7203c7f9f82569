/*
 * Posts the pending customers one after another and writes each outcome back to the customer's
 * row. An accepted customer gets the code from the answer, a refused one is written as "P", and a
 * failed request or an unusable answer as "#". An exception while sending one customer is caught
 * and recorded, so the loop goes on to the next. The hold on the program's quit is taken before
 * each post and ended once the outcome is known.
 */
#include "backend/sync/customer_upload.h"

#include "backend/http_client.h"
#include "backend/sync/sync_log.h"
#include "backend/sync/sync_payloads.h"
#include "backend/sync/sync_store.h"
#include "backend/sync/upload_answer.h"
#include "platform/program_quit.h"

namespace backend {

QCoro::Task<void> CustomerUpload::run() {
  syncLog(QStringLiteral("Buscando clientes pendientes a enviar (cliente vacío/null y estado P)"));
  // Read once, so customers that become pending during the loop are not part of this pass.
  const std::vector<db::Cliente> pending = _context.store.pendingCustomers(_context.company());
  if (pending.empty()) {
    syncLog(QStringLiteral("No hay clientes pendientes a enviar."));
    co_return;
  }
  for (const db::Cliente& customer : pending) {
    // Checked again for each customer, because the session or company can change while the
    // previous post is awaited.
    if (!_context.owner.holds()) {
      syncLog(QStringLiteral("La sesión o la empresa del ciclo cambió: no se envían más clientes."));
      co_return;
    }
    // The program's quit waits for this record's answer, once posted, to be stored.
    platform::ProgramQuit::Hold sending = platform::ProgramQuit::hold();
    std::exception_ptr failure;
    // Lives outside the try so that the handling below can tell a failure before the back end's
    // acceptance from one after it.
    bool accepted = false;
    try {
      const QString path = QStringLiteral("/Cxcp11/saveRegistro");
      auto posting = _context.post(path, customerPayload(customer));
      const Response response = co_await std::move(posting);
      if (!answeredWithBody(response)) {
        _context.store.writeCustomerState(customer, QStringLiteral("#"), std::nullopt);
        sending.ended(platform::ProgramQuit::Ending::answerStored);
        syncLog(QStringLiteral("Error HTTP al enviar cliente %1: status %2").arg(customer.idt).arg(response.statusCode));
        continue;
      }
      const Json answer = uploadAnswerObject(response, false);
      // Set before the row is written: if acceptCustomer throws, the flag is already true and the
      // customer is not marked "#".
      accepted = answerAccepted(answer, true);
      if (accepted) {
        const QString code = answerText(answer, "codigo").value_or(QString());
        _context.store.acceptCustomer(customer, code);
        syncLog(QStringLiteral("Cliente enviado correctamente. Actualizado cliente=%1 estado=A for idt=%2")
                    .arg(code, customer.idt));
      } else {
        // Takes "mensaje" first, then "descripcion", then the fixed text, so the log line has a
        // reason even when the answer gives none.
        const QString message = answerText(answer, "mensaje")
                                    .value_or(answerText(answer, "descripcion")
                                                  .value_or(QStringLiteral("Respuesta sin success=true")));
        _context.store.writeCustomerState(customer, QStringLiteral("P"), std::nullopt);
        syncLog(QStringLiteral("Error al enviar cliente %1. Mensaje servidor: %2").arg(customer.idt, message));
      }
      sending.ended(platform::ProgramQuit::Ending::answerStored);
      _context.progress();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure && accepted) {
      // The back end has the customer: posting it again would create it twice.
      sending.ended(platform::ProgramQuit::Ending::answerKept);
      syncLogAcceptedUnstored(QStringLiteral("Cliente %1 aceptado").arg(customer.idt), failure);
      _context.progress();
    } else if (failure) {
      bool stored = false;
      // This write can fail as well; the error is swallowed so that the hold is still ended, and
      // `stored` tells failedPostEnding whether the row took the state.
      try {
        _context.store.writeCustomerState(customer, QStringLiteral("#"), std::nullopt);
        stored = true;
      } catch (...) {
      }
      sending.ended(failedPostEnding(failure, stored));
      syncLog(QStringLiteral("Excepción enviando cliente %1: %2").arg(customer.idt, failureWithTrace(failure)));
      _context.progress();
    }
  }
}

}  // namespace backend
