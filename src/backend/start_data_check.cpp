/*
 * Decides whether a cashier may enter, awaiting a one-button dialog for each refusal.
 * startDataLetsIn picks the texts, and showOkDialog displays them and reports whether a prompter
 * was there to do it.
 */
#include "backend/start_data_check.h"

#include "backend/start_data.h"

#include "platform/prompter.h"
#include "platform/service_locator.h"

namespace backend {

QCoro::Task<bool> showOkDialog(QString title, QString message) {
  auto* prompter = platform::ServiceLocator::instance().tryFind<platform::Prompter>();
  if (!prompter) co_return false;
  platform::Dialog dialog;
  dialog.title = title;
  dialog.message = message;
  dialog.buttons = {QStringLiteral("OK")};
  auto asking = prompter->ask(std::move(dialog));
  co_await std::move(asking);
  co_return true;
}

QCoro::Task<bool> startDataLetsIn(Json answer, std::function<void(const QString&)> noDialog) {
  QString title;
  QString message;
  // The refusal goes first, so an answer that is refused and also lacks a till shows the back
  // end's own texts.
  if (StartData::refused(answer)) {
    title = StartData::text(answer, "titulo");
    message = StartData::text(answer, "mensaje");
    if (title.isEmpty()) title = QStringLiteral("Error");
    if (message.isEmpty()) message = QStringLiteral("Error desconocido");
  } else if (!StartData::hasTill(answer)) {
    title = QStringLiteral("Acceso denegado");
    message = QStringLiteral("No se encontró una caja asignada. Contacte al administrador.");
  } else {
    co_return true;
  }
  auto dialog = showOkDialog(title, message);
  const bool shown = co_await std::move(dialog);
  // An empty callback is skipped, since calling an empty std::function throws; the cashier is kept
  // out either way.
  if (!shown && noDialog) noDialog(message);
  co_return false;
}

}  // namespace backend
