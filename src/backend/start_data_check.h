#pragma once

#include "backend/json_text.h"

#include <QString>

#include <qcorotask.h>

#include <functional>

namespace backend {

// Whether the start data of a till (the answer of getDatosInicio) let the
// cashier in. A refusal ("success" false) shows a dialog with the answer's
// "titulo" and "mensaje"; start data without a till show "Acceso denegado".
// Each dialog has one "OK" and is awaited until closed. Without a dialog host
// the message goes to `noDialog` instead. Both ways into a session through
// the back end (the login and the company switch) check here.
QCoro::Task<bool> startDataLetsIn(Json answer, std::function<void(const QString&)> noDialog);

// A modal dialog with `title`, `message` and one "OK"; false when no dialog
// host is registered.
QCoro::Task<bool> showOkDialog(QString title, QString message);

}  // namespace backend
