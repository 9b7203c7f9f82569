#pragma once

#include "db/column_schema.h"

#include <concepts>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace db {

template <class T>
class FieldValue;

template <class U>
struct IsFieldValue : std::false_type {};
template <class T>
struct IsFieldValue<FieldValue<T>> : std::true_type {};

// The present-or-absent value of one column in a companion. For a nullable
// column T is std::optional<...>, and a present std::nullopt writes NULL.
template <class T>
class FieldValue {
 public:
  using value_type = T;

  FieldValue() = default;
  template <class U>
    requires(!IsFieldValue<std::remove_cvref_t<U>>::value) && std::constructible_from<T, U&&>
  FieldValue(U&& v) : _value(std::in_place, std::forward<U>(v)) {}

  static FieldValue absent() { return {}; }

  bool present() const { return _value.has_value(); }
  const T& value() const {
    if (!_value) throw std::logic_error("FieldValue is absent");
    return *_value;
  }
  // The value when present, else `fallback`.
  T valueOr(T fallback) const { return _value ? *_value : std::move(fallback); }

  bool operator==(const FieldValue& other) const = default;

 private:
  std::optional<T> _value;
};

// An argument of `Companion::insert` that the caller must give: leaving it
// out of the designated initializer does not compile.
template <class T>
struct Required {
  Required() = delete;
  template <class U>
    requires std::constructible_from<T, U&&>
  Required(U&& v) : value(std::forward<U>(v)) {}
  T value;
};

// An optional argument of `Companion::insert`: absent unless given, or
// present with the declared insert default.
template <class T, ConstValue Default>
struct Defaulted : FieldValue<T> {
  Defaulted() {
    if constexpr (Default.has()) static_cast<FieldValue<T>&>(*this) = FieldValue<T>(Default.template as<T>());
  }
  template <class U>
    requires std::constructible_from<FieldValue<T>, U&&>
  Defaulted(U&& v) : FieldValue<T>(std::forward<U>(v)) {}
};

template <class T, bool RequiredOnInsert, ConstValue Default>
using InsertArg = std::conditional_t<RequiredOnInsert && !Default.has(), Required<T>, Defaulted<T, Default>>;

template <class T>
struct IsRequired : std::false_type {};
template <class T>
struct IsRequired<Required<T>> : std::true_type {};

// The value of an insert argument that the caller left out. Instantiated
// only for omitted arguments, so that omitting a required one fails to compile.
template <class D, class Arg>
Arg omittedInsertArg() {
  static_assert(!IsRequired<Arg>::value || !std::is_same_v<D, D>, "a required argument of insert() is missing");
  if constexpr (!IsRequired<Arg>::value) return Arg();
}

template <class T>
FieldValue<T> toFieldValue(const Required<T>& r) { return FieldValue<T>(r.value); }
template <class T, ConstValue D>
FieldValue<T> toFieldValue(const Defaulted<T, D>& d) { return static_cast<const FieldValue<T>&>(d); }

}  // namespace db
