#pragma once

#include "orders/cliente_info.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace orders {

// The customer choice of the products flow: a search field over the offered
// customers, then the result list, the chosen customer's card or a prompt.
// The list stays open while the field (or one of its entries) has the focus
// or the field holds text; a customer is chosen once, when a tap on its entry
// completes (or Enter on a focused entry).
class CustomerSearchSelection : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    std::vector<ClienteInfo> clientes;  // offered (the filtered list)
    bool isSearching = false;
    std::optional<ClienteInfo> clienteSeleccionado;
  };

  explicit CustomerSearchSelection(QWidget* parent = nullptr);
  ~CustomerSearchSelection() override;

  void setInputs(Inputs inputs);
  QLineEdit* searchField() const { return _search; }
  bool resultsShown() const { return _resultsShown; }

 signals:
  void searched(const QString& text);
  void clienteSelected(const ClienteInfo& cliente);

 private:
  void rebuild();
  void onFocusChange();
  void selectCustomer(const ClienteInfo& cliente);
  QWidget* buildPrompt();
  QWidget* buildSelectedCustomerCard(const ClienteInfo& cliente);
  QWidget* buildSearchResults();

  Inputs _inputs;
  QLineEdit* _search;
  QVBoxLayout* _slot;
  bool _isFocused = false;
  bool _showResults = false;
  bool _resultsShown = false;
};

}  // namespace orders
