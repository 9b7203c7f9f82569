#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace db {
class AppDatabase;
}
namespace backend {
class ApiService;
}

namespace orders {

// The dashboard's "Enviar": sends one stored order to the back end at once.
// It claims the order ("P" to "E") exactly as the synchronisation does, so
// of two senders only one posts it; posts the same upload payload
// (backend::orderUploadPayload); marks an accepted order "X" (keeping its
// local number when the back end gives none) and puts every other outcome
// back to "P". Every outcome is shown as a notice; nothing is raised.
//
// While the order is being posted `isSending()` is true and
// `progressText()` holds "Enviando orden <n>..." for the screen's modal
// progress dialog.
class ManualOrderSend : public QObject {
  Q_OBJECT
 public:
  struct Hooks {
    // The order could not be claimed: the list is fetched again (with the search text).
    std::function<QCoro::Task<void>()> refreshList;
    // The order was accepted: company key, logo, list and summary reloaded.
    std::function<QCoro::Task<void>()> refreshAll;
  };

  ManualOrderSend(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<backend::ApiService> api, Hooks hooks);

  QCoro::Task<void> enviarOrdenIndividual(qint64 localId, QString empresaId, QString colnoorden);

  bool isSending() const { return _sending; }
  const QString& progressText() const { return _progressText; }

  // The stored upload state of the order, none without a row.
  std::optional<QString> estadoOrdenLocal(qint64 localId, const QString& empresaId);

  static const QColor kOrange;
  static const QColor kRed;
  static const QColor kGreen;

 signals:
  void changed();

 private:
  void setSending(bool sending, const QString& text = {});
  static void mostrarMensaje(const QString& text, const QColor& color, int durationMs = 3000);

  std::shared_ptr<db::AppDatabase> _db;
  std::shared_ptr<backend::ApiService> _api;
  Hooks _hooks;
  bool _sending = false;
  QString _progressText;
};

}  // namespace orders
