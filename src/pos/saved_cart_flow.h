#pragma once

#include "pos/saved_carts.h"

#include <QString>

#include <qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace pos {

class CartController;

// The two dialogs of parking and taking back a cart.
class SavedCartDialogs {
 public:
  virtual ~SavedCartDialogs() = default;
  // "Notas para el carrito": the note trimmed (possibly empty), or none when cancelled.
  virtual QCoro::Task<std::optional<QString>> pedirNotas() = 0;
  // "Carritos guardados": the chosen number, or none when closed.
  virtual QCoro::Task<std::optional<qint64>> elegirCarrito(std::vector<SavedCartOption> options) = 0;
};

// The dialogs through the registered Prompter.
class PrompterSavedCartDialogs : public SavedCartDialogs {
 public:
  QCoro::Task<std::optional<QString>> pedirNotas() override;
  QCoro::Task<std::optional<qint64>> elegirCarrito(std::vector<SavedCartOption> options) override;
};

// The cart menu's "Guardar carrito", "Proforma" and "Recuperar carrito".
// The controller and the dialogs must outlive the flows.
class SavedCartFlow {
 public:
  SavedCartFlow() = delete;

  // Opens the quote screen of a newly saved quote.
  using OpenProforma = std::function<void(qint64 proformaId)>;

  // Asks for the note (cancel: nothing happens), saves the cart, shows
  // "Carrito guardado" or "Proforma guardada", and for a quote opens it.
  static QCoro::Task<void> guardarCarrito(CartController& controller, SavedCartDialogs& dialogs, bool proforma,
                                          OpenProforma openProforma = {});
  // Offers the company's saved carts and takes the chosen one back.
  static QCoro::Task<void> recuperarCarrito(CartController& controller, SavedCartDialogs& dialogs);
};

}  // namespace pos
