#pragma once

#include "orders/cliente_info.h"

#include <QString>

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace orders {

// Customers a search found, in the order of the list searched: positions in
// that list, which this keeps alive. No customer is copied, so a result
// passes between the search's worker, the controller and the customer box
// for the price of two shared pointers.
class CustomerMatches {
 public:
  CustomerMatches() = default;
  // All of `clientes`.
  explicit CustomerMatches(std::vector<ClienteInfo> clientes);

  size_t size() const { return _positions ? _positions->size() : (_all ? _all->size() : 0); }
  bool empty() const { return size() == 0; }
  const ClienteInfo& operator[](size_t i) const { return (*_all)[_positions ? (*_positions)[i] : i]; }
  // The same result (not only equal customers): what a screen checks before it builds anew.
  bool sameAs(const CustomerMatches& other) const { return _all == other._all && _positions == other._positions; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ClienteInfo;
    using difference_type = std::ptrdiff_t;
    using pointer = const ClienteInfo*;
    using reference = const ClienteInfo&;
    const_iterator() = default;
    const_iterator(const CustomerMatches* matches, size_t i) : _matches(matches), _i(i) {}
    reference operator*() const { return (*_matches)[_i]; }
    pointer operator->() const { return &(*_matches)[_i]; }
    const_iterator& operator++() {
      ++_i;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++_i;
      return before;
    }
    bool operator==(const const_iterator&) const = default;

   private:
    const CustomerMatches* _matches = nullptr;
    size_t _i = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  friend class CustomerIndex;
  CustomerMatches(std::shared_ptr<const std::vector<ClienteInfo>> all,
                  std::shared_ptr<const std::vector<size_t>> positions)
      : _all(std::move(all)), _positions(std::move(positions)) {}

  std::shared_ptr<const std::vector<ClienteInfo>> _all;
  std::shared_ptr<const std::vector<size_t>> _positions;  // none: all of them
};

// The company's customers as the customer search reads them. The texts a
// search compares (legal and trade name, identification, code and
// salesperson) are lower-cased once, when the index is made, rather than at
// every search. Nothing changes it once made, so a search may run on another
// thread while the UI thread reads the same customers. A long list is freed
// on a pool thread, not on the UI thread that lets it go.
class CustomerIndex {
 public:
  explicit CustomerIndex(std::vector<ClienteInfo> clientes = {});

  const std::vector<ClienteInfo>& clientes() const { return *_clientes; }
  CustomerMatches all() const { return CustomerMatches(_clientes, nullptr); }
  // The customers, in the index's order, whose legal name, trade name,
  // identification, code or salesperson contains `text` lower-cased and
  // trimmed (lower-cased too); all of them when that is empty.
  CustomerMatches find(const QString& text) const;

 private:
  std::shared_ptr<const std::vector<ClienteInfo>> _clientes;
  std::shared_ptr<const std::vector<std::array<QString, 5>>> _keys;  // per customer, lower-cased
};

}  // namespace orders
