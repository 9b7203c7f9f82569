#include "orders/customer_index.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace orders {

namespace {

// Lists longer than this are freed off the UI thread.
constexpr size_t kFreedAside = 1000;

// `list`, shared, freed on a pool thread when its last holder lets it go on
// the UI thread: the texts of ten thousand customers take the UI thread
// milliseconds to free, which the list read again after a synchronisation
// cycle would cost it at once.
template <class List>
std::shared_ptr<const List> sharedList(List list) {
  return std::shared_ptr<const List>(new List(std::move(list)), [](const List* gone) {
    QCoreApplication* app = QCoreApplication::instance();
    if (gone->size() > kFreedAside && app && QThread::currentThread() == app->thread()) {
      QThreadPool::globalInstance()->start([gone] { delete gone; });
    } else {
      delete gone;
    }
  });
}

}  // namespace

CustomerMatches::CustomerMatches(std::vector<ClienteInfo> clientes) : _all(sharedList(std::move(clientes))) {}

CustomerIndex::CustomerIndex(std::vector<ClienteInfo> clientes) : _clientes(sharedList(std::move(clientes))) {
  std::vector<std::array<QString, 5>> keys;
  keys.reserve(_clientes->size());
  for (const ClienteInfo& c : *_clientes) {
    keys.push_back({c.nombreRazonsocial.toLower(), c.nombreComercial.toLower(), c.idt.toLower(),
                    c.cliente.toLower(), c.vendedor.toLower()});
  }
  _keys = sharedList(std::move(keys));
}

CustomerMatches CustomerIndex::find(const QString& text) const {
  const QString q = text.toLower().trimmed();
  if (q.isEmpty()) return all();
  auto positions = std::make_shared<std::vector<size_t>>();
  for (size_t i = 0; i < _keys->size(); ++i) {
    for (const QString& key : (*_keys)[i]) {
      if (key.contains(q)) {
        positions->push_back(i);
        break;
      }
    }
  }
  return CustomerMatches(_clientes, std::move(positions));
}

}  // namespace orders
