#pragma once

#include "orders/cliente_info.h"
#include "orders/customer_index.h"

#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace orders {

// The customer choice of the products flow: a search field over the offered
// customers, then the result list, the chosen customer's card or a prompt.
// The list stays open while the field (or one of its entries) has the focus
// or the field holds text; a customer is chosen once, when a tap on its entry
// completes (or Enter on a focused entry). The list builds its entries a
// page at a time, the next page when it is scrolled to its end, and is built
// anew only when the offered list changes for another search text; the same
// search over the customers read again keeps its place and its entries that
// show the same customer. While a search runs the list (or
// "No se encontraron clientes.") before it stays; a search that takes longer
// than `kSlowSearchMs` shows the progress indicator instead.
class CustomerSearchSelection : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    CustomerMatches clientes;  // offered (the filtered list)
    bool isSearching = false;
    std::optional<ClienteInfo> clienteSeleccionado;
  };
  // The entries built at a time (the list shows about seven).
  static constexpr int kPageSize = 15;
  static constexpr int kSlowSearchMs = 150;

  explicit CustomerSearchSelection(QWidget* parent = nullptr);
  ~CustomerSearchSelection() override;

  void setInputs(Inputs inputs);
  QLineEdit* searchField() const { return _search; }
  bool resultsShown() const { return _resultsShown; }
  // The result list's entries built so far.
  int resultEntries() const { return _resultEntries; }

 signals:
  void searched(const QString& text);
  void clienteSelected(const ClienteInfo& cliente);

 private:
  void rebuild();
  // Empties the field without taking it for a search.
  void clearSearchText();
  void onFocusChange();
  void selectCustomer(const ClienteInfo& cliente);
  QWidget* buildPrompt();
  QWidget* buildSelectedCustomerCard(const ClienteInfo& cliente);
  QWidget* buildSearchResults();
  void addResultPage();
  QWidget* resultEntry(int i);
  // The same search's list read again: in place, keeping the scroll position.
  void refreshResults();

  // What the box shows below the field.
  enum class Shown { nothing, prompt, card, waiting, noCustomers, results };

  Inputs _inputs;
  QLineEdit* _search;
  QVBoxLayout* _slot;
  bool _isFocused = false;
  bool _showResults = false;
  bool _resultsShown = false;
  Shown _shown = Shown::nothing;
  CustomerMatches _shownList;              // the customers the result list shows
  QString _shownFor;                       // the search text when the list was made
  std::vector<QWidget*> _entries;          // the result list's entries built so far, in order
  std::optional<ClienteInfo> _shownCard;   // the customer the card shows
  QScrollArea* _results = nullptr;
  QVBoxLayout* _resultColumn = nullptr;
  int _resultEntries = 0;
  QTimer _slowSearch;  // a search still running when it fires shows the indicator
  bool _searchIsSlow = false;
};

}  // namespace orders
