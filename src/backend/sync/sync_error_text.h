#pragma once

#include "platform/notices.h"

#include <QString>

#include <exception>
#include <optional>

namespace backend {

// Texts a cashier reads for a sale that could not be uploaded. Every fixed
// text speaks of a sale and promises an automatic retry.
inline constexpr const char* kSyncNoConnectionText =
    "Sin conexión con el servidor. La venta se reintentará automáticamente.";
inline constexpr const char* kSyncInvalidResponseText =
    "El servidor devolvió una respuesta no válida. La venta se reintentará automáticamente.";
inline constexpr const char* kSyncGenericText = "No se pudo enviar la venta. Se reintentará automáticamente.";

// A stored or server-sent upload message as the sales list shows it: blank
// gives the generic text, technical failure texts give one of the fixed texts,
// anything else is kept (cut to 180 characters).
QString sanitizeSyncError(const std::optional<QString>& text);

// The failure raised while a sale was prepared, sent or answered, as text.
QString friendlySyncError(std::exception_ptr failure);

// A download whose rows the disk had no room for, in the words of a full
// disk (db::diskFullMessage); none for any other failure.
std::optional<QString> downloadNotStoredText(std::exception_ptr failure);

// What the person at the program reads when the back end accepted a record
// whose new state could not be stored here (it is kept, db::KeptStates, and
// never posted again while the program runs): an orange notice at the
// bottom that stays as long as a notice may. `record` names the record
// ("Orden 000007", "Venta 5"), `again` the same in the closing words ("la
// orden").
platform::Notice acceptedNotStoredNotice(const QString& record, const QString& again, std::exception_ptr failure);

}  // namespace backend
