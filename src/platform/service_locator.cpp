/*
 * Holds objects by type and tag, type-erased in shared pointers, and lets go of them by key, by
 * owner or all at once. Each of these ways runs through removeKey(), which cuts the owner's
 * connection before the entry goes.
 */
#include "service_locator.h"

#include <vector>

namespace platform {

ServiceLocator& ServiceLocator::instance() {
  static ServiceLocator* locator = new ServiceLocator();  // lives until the process ends
  return *locator;
}

void ServiceLocator::insert(const Key& key, std::shared_ptr<void> object, const Options& options) {
  Entry entry;
  entry.object = std::move(object);
  entry.permanent = options.permanent;
  QObject* owner = options.owner;
  if (!owner && !options.permanent && _ownerResolver) owner = _ownerResolver();
  if (owner && !options.permanent) {
    entry.owner = owner;
    entry.ownerConnection =
        connect(owner, &QObject::destroyed, this, [this, owner] { releaseOwnedBy(owner); }, Qt::DirectConnection);
  }
  _entries.emplace(key, std::move(entry));
}

bool ServiceLocator::removeKey(const Key& key, bool force) {
  auto it = _entries.find(key);
  if (it == _entries.end()) return false;
  if (it->second.permanent && !force) return false;
  disconnect(it->second.ownerConnection);
  // Destroy the object after the entry is gone, so its destructor sees a
  // consistent locator.
  std::shared_ptr<void> object = std::move(it->second.object);
  // The key may refer into this very entry, as when reset() passes it, so it is not used after the
  // erase.
  _entries.erase(it);
  object.reset();
  return true;
}

void ServiceLocator::releaseOwnedBy(QObject* owner) {
  // Collected first: removeKey() erases from the map being walked, and a destructor it runs may
  // remove further entries.
  std::vector<Key> keys;
  for (const auto& [key, entry] : _entries) {
    if (!entry.permanent && entry.owner == owner) keys.push_back(key);
  }
  for (const auto& key : keys) removeKey(key, false);
}

void ServiceLocator::reset() {
  while (!_entries.empty()) removeKey(_entries.begin()->first, true);
  _ownerResolver = nullptr;
}

}  // namespace platform
