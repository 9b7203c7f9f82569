#include "orders/customer_index.h"

namespace orders {

CustomerMatches::CustomerMatches(std::vector<ClienteInfo> clientes)
    : _all(std::make_shared<const std::vector<ClienteInfo>>(std::move(clientes))) {}

CustomerIndex::CustomerIndex(std::vector<ClienteInfo> clientes)
    : _clientes(std::make_shared<const std::vector<ClienteInfo>>(std::move(clientes))) {
  _keys.reserve(_clientes->size());
  for (const ClienteInfo& c : *_clientes) {
    _keys.push_back({c.nombreRazonsocial.toLower(), c.nombreComercial.toLower(), c.idt.toLower(),
                     c.cliente.toLower(), c.vendedor.toLower()});
  }
}

CustomerMatches CustomerIndex::find(const QString& text) const {
  const QString q = text.toLower().trimmed();
  if (q.isEmpty()) return all();
  auto positions = std::make_shared<std::vector<size_t>>();
  for (size_t i = 0; i < _keys.size(); ++i) {
    for (const QString& key : _keys[i]) {
      if (key.contains(q)) {
        positions->push_back(i);
        break;
      }
    }
  }
  return CustomerMatches(_clientes, std::move(positions));
}

}  // namespace orders
