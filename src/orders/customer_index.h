#pragma once

#include "orders/cliente_info.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace orders {

// A list of customers passed between the controller, the customer box and
// the search's worker without copies; nothing changes it once made.
using ClienteList = std::shared_ptr<const std::vector<ClienteInfo>>;

// The company's customers as the customer search reads them. The texts a
// search compares (legal and trade name, identification, code and
// salesperson) are lower-cased once, when the index is made, rather than at
// every search. Nothing changes it once made, so a search may run on another
// thread while the UI thread reads the same customers.
class CustomerIndex {
 public:
  explicit CustomerIndex(std::vector<ClienteInfo> clientes = {});

  const ClienteList& clientes() const { return _clientes; }
  // The customers, in the index's order, whose legal name, trade name,
  // identification, code or salesperson contains `text` lower-cased and
  // trimmed (lower-cased too); all of them when that is empty.
  ClienteList find(const QString& text) const;

 private:
  ClienteList _clientes;
  std::vector<std::array<QString, 5>> _keys;  // per customer, lower-cased
};

}  // namespace orders
