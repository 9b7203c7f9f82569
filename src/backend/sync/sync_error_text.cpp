/*
 * Turns failures and server messages into short Spanish texts for the cashier. friendlySyncError
 * sorts an exception by its type and passes whatever still carries free text to sanitizeSyncError,
 * which replaces technical wording by a fixed text. The two remaining functions word the cases
 * where the network did its part and local storage did not, with a separate wording for a full
 * disk.
 */
#include "backend/sync/sync_error_text.h"

#include "backend/http_types.h"
#include "backend/json_text.h"
#include "backend/sync/format_exception.h"
#include "backend/sync/sync_log.h"
#include "db/disk_full.h"

#include <nlohmann/json.hpp>

#include <array>

namespace backend {
namespace {

// Counted in QChar units and including the three dots of a shortened text.
constexpr int kMaxLength = 180;

// Names of the failure types of this program's HTTP client, JSON decoder,
// sockets and HTTP layer, type failures and their messages, and other
// markers of a technical text. Compared in lower case.
constexpr std::array kHttpClientMarkers{"httpfailure", "networkexception"};
// Matched as substrings of the lowered text, so an entry with a capital letter would never match.
constexpr std::array kTechnicalMarkers{
    "formatexception",    "socketexception", "qabstractsocket", "httpexception",
    "typeerror",          "type_error",      "json.exception",  "bad_any_cast",
    "is not a subtype of", "type must be",   "unexpected character", "stack trace",
    "at offset",          "response without", "http error"};

// `auto` accepts both marker lists, whose std::array types differ in length.
bool containsAny(const QString& lower, const auto& markers) {
  for (const char* marker : markers) {
    if (lower.contains(QLatin1String(marker))) return true;
  }
  return false;
}

}  // namespace

QString sanitizeSyncError(const std::optional<QString>& text) {
  const QString t = text ? text->trimmed() : QString();
  if (t.isEmpty()) return QString::fromUtf8(kSyncGenericText);
  const QString lower = t.toLower();
  if (containsAny(lower, kHttpClientMarkers) || containsAny(lower, kTechnicalMarkers)) {
    // Tested before the connection words, so a text with both kinds counts as an invalid answer:
    // "HttpException: bad format" ends here, "SocketException: refused" in the next test, and
    // "TypeError" falls through to the generic text.
    if (lower.contains(u"format") || lower.contains(u"unexpected character") || lower.contains(u"at offset")) {
      return QString::fromUtf8(kSyncInvalidResponseText);
    }
    if (containsAny(lower, kHttpClientMarkers) || lower.contains(u"socket") || lower.contains(u"http")) {
      return QString::fromUtf8(kSyncNoConnectionText);
    }
    return QString::fromUtf8(kSyncGenericText);
  }
  if (t.size() <= kMaxLength) return t;
  // A text of 200 characters keeps its first 177 and gets three dots, 180 in all.
  return t.left(kMaxLength - 3) + QStringLiteral("...");
}

// Rethrows the failure to let the handlers pick by type. The specific ones must stay above
// std::exception, which would otherwise catch parse_error first and show its what() through the
// sanitizer. A null pointer gives the generic text.
QString friendlySyncError(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
    return sanitizeSyncError(std::nullopt);
  } catch (const HttpFailure& e) {
    switch (e.kind()) {
      case FailureKind::ConnectionTimeout:
      case FailureKind::SendTimeout:
      case FailureKind::ReceiveTimeout:
      case FailureKind::ConnectionError:
        return QString::fromUtf8(kSyncNoConnectionText);
      default:
        break;
    }
    // Other kinds of HTTP failure may carry an answer; its text is sanitized like any server
    // message, and without data the generic text is used.
    if (e.response() && e.response()->data) return sanitizeSyncError(jsonText(*e.response()->data));
    return sanitizeSyncError(std::nullopt);
  } catch (const FormatException&) {
    return QString::fromUtf8(kSyncInvalidResponseText);
  } catch (const nlohmann::json::parse_error&) {
    return QString::fromUtf8(kSyncInvalidResponseText);
  } catch (const std::exception& e) {
    return sanitizeSyncError(QString::fromUtf8(e.what()));
  } catch (...) {
    return sanitizeSyncError(std::nullopt);
  }
}

std::optional<QString> downloadNotStoredText(std::exception_ptr failure) {
  if (!db::isDiskFull(failure)) return std::nullopt;
  return db::diskFullMessage(QStringLiteral("No se pudieron guardar los datos descargados del servidor"));
}

platform::Notice acceptedNotStoredNotice(const QString& record, const QString& again, std::exception_ptr failure) {
  // Both branches leave the sentence open, because the closing part starts with a semicolon. With
  // "Venta 5" and "la venta" the text begins "Venta 5 enviada exitosamente" and ends "la venta se
  // enviará de nuevo."
  const QString text =
      record + QStringLiteral(" enviada exitosamente, pero no se pudo guardar su estado en este equipo") +
      (db::isDiskFull(failure) ? QStringLiteral(". Libere espacio en el disco antes de cerrar el programa: su estado se "
                                                "guardará en cuanto haya espacio")
                               : QStringLiteral(": ") + failureText(failure) +
                                     QStringLiteral(". Su estado se guardará en cuanto sea posible")) +
      QStringLiteral("; si el programa se cierra antes, ") + again + QStringLiteral(" se enviará de nuevo.");
  return platform::Notice{.title = QString(),
                          .message = text,
                          .position = platform::Notice::Position::Bottom,
                          .durationMs = 5000,
                          .background = QColor(0xFF, 0x98, 0x00),
                          .foreground = Qt::white};
}

}  // namespace backend
