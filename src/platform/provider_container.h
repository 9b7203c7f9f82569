#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>

#include <qcorofuture.h>
#include <qcorotask.h>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace platform {

class ProviderContainer;
class Ref;

// Base of every provider: a stable identity (providers are long-lived
// globals) and a name for diagnostics.
class ProviderBase {
 public:
  explicit ProviderBase(const char* name) : _name(name) {}
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;
  const char* name() const { return _name; }

 private:
  const char* _name;
};

// A value built lazily on first read and memoised until invalidated.
template <class T>
class Provider : public ProviderBase {
 public:
  using Value = T;
  Provider(const char* name, std::function<T(Ref&)> create) : ProviderBase(name), create(std::move(create)) {}
  std::function<T(Ref&)> create;
};

// An asynchronous value: the first read starts the task; every read awaits the
// same result (or failure) until invalidated.
template <class T>
class FutureProvider : public ProviderBase {
 public:
  using Value = QFuture<T>;
  FutureProvider(const char* name, std::function<QCoro::Task<T>(Ref&)> create)
      : ProviderBase(name), create(std::move(create)) {}
  std::function<QCoro::Task<T>(Ref&)> create;
};

// A value that callers set; listeners and dependents hear of each change.
template <class T>
class StateProvider : public ProviderBase {
 public:
  using Value = T;
  StateProvider(const char* name, std::function<T(Ref&)> initial) : ProviderBase(name), create(std::move(initial)) {}
  std::function<T(Ref&)> create;
};

// What a provider's builder sees: reads of other providers, dependencies,
// listeners and disposal hooks tied to the value being built.
class Ref {
 public:
  Ref(ProviderContainer& container, const ProviderBase& self) : _container(container), _self(self) {}

  ProviderContainer& container() { return _container; }

  template <class P>
  typename P::Value read(const P& provider);
  // Reads and rebuilds this value whenever `provider` changes.
  template <class P>
  typename P::Value watch(const P& provider);
  // Calls `onChange(previous, next)` when `provider` changes, for as long as
  // this value lives. With `fireImmediately` it is called once at once, with
  // the current value as both arguments.
  template <class P>
  void listen(const P& provider, std::function<void(const typename P::Value&, const typename P::Value&)> onChange,
              bool fireImmediately = false);
  void onDispose(std::function<void()> hook);

 private:
  ProviderContainer& _container;
  const ProviderBase& _self;
};

class ProviderContainer {
 public:
  ProviderContainer() = default;
  ~ProviderContainer();
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;

  // The container of the application's component tree.
  static ProviderContainer& root();

  template <class T>
  T read(const Provider<T>& provider) {
    return std::any_cast<T>(valueOf(provider, [&](Ref& ref) { return std::any(provider.create(ref)); }));
  }

  template <class T>
  T read(const StateProvider<T>& provider) {
    return std::any_cast<T>(valueOf(provider, [&](Ref& ref) { return std::any(provider.create(ref)); }));
  }

  template <class T>
  QFuture<T> read(const FutureProvider<T>& provider) {
    return std::any_cast<QFuture<T>>(valueOf(provider, [&](Ref& ref) { return std::any(start(provider, ref)); }));
  }

  // Awaits the value of an asynchronous provider.
  template <class T>
  QCoro::Task<T> readAsync(const FutureProvider<T>& provider) {
    QFuture<T> future = read(provider);
    co_return co_await future;
  }

  template <class T>
  void setState(const StateProvider<T>& provider, T value) {
    T previous = read(provider);
    if constexpr (requires(const T& a, const T& b) { a == b; }) {
      if (previous == value) return;
    }
    replaceValue(provider, std::any(value), std::any(previous));
  }

  // Subscribes to changes; returns an id for `unlisten`.
  template <class P>
  int listen(const P& provider, std::function<void(const typename P::Value&, const typename P::Value&)> onChange,
             bool fireImmediately = false) {
    typename P::Value current = read(provider);
    const int id = addListener(provider, [onChange](const std::any& prev, const std::any& next) {
      onChange(std::any_cast<typename P::Value>(prev), std::any_cast<typename P::Value>(next));
    });
    if (fireImmediately) onChange(current, current);
    return id;
  }
  void unlisten(int id);

  // Drops the memoised value; the next read builds it again. Dependents are
  // invalidated too, and listened-to values are rebuilt at once.
  void invalidate(const ProviderBase& provider);
  bool exists(const ProviderBase& provider) const;

  // Drops every value (tests and shutdown), running the disposal hooks.
  void clear();

 private:
  friend class Ref;
  using Builder = std::function<std::any(Ref&)>;
  using Listener = std::function<void(const std::any&, const std::any&)>;

  struct Element {
    std::any value;
    Builder builder;
    std::set<const ProviderBase*> dependents;
    std::vector<std::function<void()>> disposers;
    std::vector<int> ownedListeners;  // listeners this value registered through its Ref
  };

  const std::any& valueOf(const ProviderBase& provider, const Builder& builder);
  void replaceValue(const ProviderBase& provider, std::any value, std::any previous);
  int addListener(const ProviderBase& provider, Listener listener);
  void notify(const ProviderBase& provider, const std::any& previous, const std::any& next);
  void disposeElement(Element& element);
  void addDependency(const ProviderBase& dependency, const ProviderBase& dependent);
  void addDisposer(const ProviderBase& provider, std::function<void()> hook);
  void addOwnedListener(const ProviderBase& owner, int id);

  template <class T>
  QFuture<T> start(const FutureProvider<T>& provider, Ref& ref) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    run(promise, provider.create(ref));
    return future;
  }

  template <class T>
  static QCoro::Task<void> run(std::shared_ptr<QPromise<T>> promise, QCoro::Task<T> task) {
    try {
      T value = co_await std::move(task);
      promise->addResult(std::move(value));
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  }

  std::map<const ProviderBase*, Element> _elements;
  std::map<int, std::pair<const ProviderBase*, Listener>> _listeners;
  int _nextListener = 1;
};

template <class P>
typename P::Value Ref::read(const P& provider) {
  return _container.read(provider);
}

template <class P>
typename P::Value Ref::watch(const P& provider) {
  auto value = _container.read(provider);
  _container.addDependency(provider, _self);
  return value;
}

template <class P>
void Ref::listen(const P& provider,
                 std::function<void(const typename P::Value&, const typename P::Value&)> onChange,
                 bool fireImmediately) {
  const int id = _container.listen(provider, std::move(onChange), fireImmediately);
  _container.addOwnedListener(_self, id);
}

inline void Ref::onDispose(std::function<void()> hook) { _container.addDisposer(_self, std::move(hook)); }

}  // namespace platform
