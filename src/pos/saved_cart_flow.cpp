/*
 * Runs the dialogs and notices around saving a cart and taking one back, and leaves the database
 * work to SavedCarts. Each flow waits for the user's answer before it changes anything, and ends
 * there when no answer is given. The Prompter dialogs build their body in a callback and bring the
 * answer back as a shared text or as the dialog's result number.
 */
#include "pos/saved_cart_flow.h"

#include "platform/prompter.h"
#include "platform/service_locator.h"
#include "pos/cart_controller.h"
#include "pos/pos_notices.h"
#include "pos/sale_session.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace pos {

QCoro::Task<std::optional<QString>> PrompterSavedCartDialogs::pedirNotas() {
  // Shared between this coroutine and the field's handler, so the note can be read after the
  // dialog has ended without touching the field.
  auto text = std::make_shared<QString>();
  platform::Dialog dialog;
  dialog.title = QStringLiteral("Notas para el carrito");
  dialog.buttons = {QStringLiteral("Cancelar"), QStringLiteral("Guardar")};
  dialog.body = [text]() -> QWidget* {
    auto* field = new QPlainTextEdit;
    field->setObjectName(QStringLiteral("cartNotesField"));
    field->setPlaceholderText(QStringLiteral("Agrega notas..."));
    field->setAccessibleName(QStringLiteral("Agrega notas..."));
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 16);
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, text] { *text = field->toPlainText(); });
    return field;
  };
  const int answer = co_await platform::ServiceLocator::instance().find<platform::Prompter>().ask(std::move(dialog));
  // Answers are button positions: "Guardar" is at 1, so reordering the buttons means changing this
  // test.
  if (answer != 1) co_return std::nullopt;
  co_return text->trimmed();
}

QCoro::Task<std::optional<qint64>> PrompterSavedCartDialogs::elegirCarrito(std::vector<SavedCartOption> options) {
  platform::Dialog dialog;
  dialog.title = QStringLiteral("Carritos guardados");
  // Captured by copy, because the coroutine still needs its own list to turn the answer into an
  // id.
  dialog.body = [options]() -> QWidget* {
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    for (size_t i = 0; i < options.size(); ++i) {
      const SavedCartOption& option = options[i];
      auto* button = new QPushButton(option.text(), list);
      button->setObjectName(QStringLiteral("savedCart_%1").arg(option.id));
      button->setAccessibleName(option.text());
      button->setFlat(true);
      QObject::connect(button, &QPushButton::clicked, button, [button, i] {
        // Ends the dialog with the row's position as its result. This needs the body to sit inside
        // a QDialog; otherwise the press does nothing.
        if (auto* shown = qobject_cast<QDialog*>(button->window())) shown->done(int(i));
      });
      layout->addWidget(button);
      if (!option.notas.isEmpty()) {
        auto* note = new QLabel(QStringLiteral("Notas: ") + option.notas, list);
        note->setStyleSheet(QStringLiteral("color: grey; font-style: italic; font-size: small;"));
        layout->addWidget(note);
      }
    }
    return list;
  };
  const int answer = co_await platform::ServiceLocator::instance().find<platform::Prompter>().ask(std::move(dialog));
  // With three carts, only answers 0 to 2 choose one; the check must come before the list is
  // indexed.
  if (answer < 0 || size_t(answer) >= options.size()) co_return std::nullopt;
  co_return options[size_t(answer)].id;
}

QCoro::Task<void> SavedCartFlow::guardarCarrito(CartController& controller, SavedCartDialogs& dialogs, bool proforma,
                                                OpenProforma openProforma) {
  const std::optional<QString> notas = co_await dialogs.pedirNotas();
  // An empty note is still a value and goes on to be saved.
  if (!notas) co_return;
  const qint64 id = SavedCarts::guardar(controller, proforma, *notas);
  showNotice(QString(), proforma ? QStringLiteral("Proforma guardada") : QStringLiteral("Carrito guardado"));
  // The callback is optional, and calling an empty std::function would throw.
  if (proforma && openProforma) openProforma(id);
}

QCoro::Task<void> SavedCartFlow::recuperarCarrito(CartController& controller, SavedCartDialogs& dialogs) {
  std::vector<SavedCartOption> options = SavedCarts::opciones(controller.db(), SaleSession::empresa());
  if (options.empty()) {
    showNotice(QString(), QStringLiteral("No hay carritos para recuperar."), 4000);
    co_return;
  }
  const std::optional<qint64> chosen = co_await dialogs.elegirCarrito(std::move(options));
  if (!chosen) co_return;
  // The rows are looked up again here, so a cart that was taken back while the dialog was open
  // gives false and the flow ends without a notice.
  if (!SavedCarts::recuperar(controller, *chosen)) co_return;
  showNotice(QString(), QStringLiteral("Carrito recuperado en el checkout."), 4000);
}

}  // namespace pos
