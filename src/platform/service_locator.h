#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <utility>

namespace platform {

// Objects that live beyond one call: services, the database and the screens'
// controllers, registered by type or by type and tag.
//
// A registration is either permanent (lives until removed with force, or the
// process ends) or bound to an owner page: it is released when that page is
// destroyed. Without an explicit owner, a non-permanent registration is bound
// to the page that the owner resolver names (the navigator's current page);
// with no resolver or no page it lives until removed.
//
// A type with a member `onStart()` has it called once, right after its first
// registration. Registering a key that is already registered keeps the
// existing object and returns it.
// How an object is registered (ServiceLocator::Options). Declared outside the
// class so that its defaults can serve as default arguments of the class's
// own members (clang requires it).
struct ServiceLocatorOptions {
  QString tag;
  bool permanent = false;
  QObject* owner = nullptr;
};

class ServiceLocator : public QObject {
  Q_OBJECT
 public:
  using Options = ServiceLocatorOptions;

  static ServiceLocator& instance();

  template <class T>
  T& put(std::shared_ptr<T> object, Options options = {}) {
    const Key key{std::type_index(typeid(T)), options.tag};
    if (auto existing = _entries.find(key); existing != _entries.end()) {
      return *static_cast<T*>(existing->second.object.get());
    }
    T& ref = *object;
    insert(key, std::static_pointer_cast<void>(std::move(object)), options);
    if constexpr (requires(T& t) { t.onStart(); }) ref.onStart();
    return ref;
  }

  template <class T>
  QCoro::Task<T*> putAsync(std::function<QCoro::Task<std::shared_ptr<T>>()> factory, Options options = {}) {
    std::shared_ptr<T> object = co_await factory();
    co_return &put<T>(std::move(object), options);
  }

  template <class T>
  T* tryFind(const QString& tag = {}) const {
    auto it = _entries.find(Key{std::type_index(typeid(T)), tag});
    return it == _entries.end() ? nullptr : static_cast<T*>(it->second.object.get());
  }

  // Throws std::runtime_error when nothing is registered under the key.
  template <class T>
  T& find(const QString& tag = {}) const {
    if (T* found = tryFind<T>(tag)) return *found;
    throw std::runtime_error(std::string("not registered: ") + typeid(T).name() +
                             (tag.isEmpty() ? std::string() : " tag " + tag.toStdString()));
  }

  template <class T>
  bool isRegistered(const QString& tag = {}) const {
    return tryFind<T>(tag) != nullptr;
  }

  // Removes a registration; a permanent one only with `force`.
  template <class T>
  bool remove(const QString& tag = {}, bool force = false) {
    return removeKey(Key{std::type_index(typeid(T)), tag}, force);
  }

  void setOwnerResolver(std::function<QObject*()> resolver) { _ownerResolver = std::move(resolver); }

  // Drops every registration (tests).
  void reset();

 private:
  using Key = std::pair<std::type_index, QString>;
  struct Entry {
    std::shared_ptr<void> object;
    bool permanent = false;
    QObject* owner = nullptr;  // compared only, never dereferenced
    QMetaObject::Connection ownerConnection;
  };

  void insert(const Key& key, std::shared_ptr<void> object, const Options& options);
  bool removeKey(const Key& key, bool force);
  void releaseOwnedBy(QObject* owner);

  std::map<Key, Entry> _entries;
  std::function<QObject*()> _ownerResolver;
};

}  // namespace platform
