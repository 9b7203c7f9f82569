/*
 * Builds values on first read, memoises them by the provider's address, and passes changes on to
 * dependents and listeners. A read goes through valueOf(), whose builder records dependencies and
 * hooks on the element through its Ref. A new state comes in through replaceValue(), while
 * invalidate() drops an element; both invalidate the dependents before telling the provider's own
 * listeners. Builders, hooks and listeners run inside these calls and may call back in.
 */
#include "provider_container.h"

namespace platform {

ProviderContainer::~ProviderContainer() { clear(); }

ProviderContainer& ProviderContainer::root() {
  static ProviderContainer* container = new ProviderContainer();  // lives until the process ends
  return *container;
}

const std::any& ProviderContainer::valueOf(const ProviderBase& provider, const Builder& builder) {
  if (auto it = _elements.find(&provider); it != _elements.end() && it->second.value.has_value()) {
    return it->second.value;
  }
  // Create the element before building, so that the builder's Ref can attach
  // disposers and dependencies to it.
  _elements[&provider].builder = builder;
  Ref ref(*this, provider);
  std::any value = builder(ref);
  // Looked up again, since the builder may have dropped the element meanwhile. If it throws, the
  // element stays without a value and the next read builds again.
  Element& element = _elements[&provider];
  element.value = std::move(value);
  return element.value;
}

void ProviderContainer::replaceValue(const ProviderBase& provider, std::any value, std::any previous) {
  Element& element = _elements[&provider];
  element.value = std::move(value);
  const std::any next = element.value;
  // Dependents rebuild from the new value.
  const auto dependents = element.dependents;
  // Emptied because each dependent that is rebuilt adds itself again through watch().
  element.dependents.clear();
  for (const ProviderBase* dependent : dependents) invalidate(*dependent);
  notify(provider, previous, next);
}

void ProviderContainer::notify(const ProviderBase& provider, const std::any& previous, const std::any& next) {
  // Copied first, so a listener that subscribes or unsubscribes cannot upset the loop over
  // _listeners; one removed during this round is still called.
  std::vector<Listener> toCall;
  for (const auto& [id, entry] : _listeners) {
    if (entry.first == &provider) toCall.push_back(entry.second);
  }
  for (const auto& listener : toCall) listener(previous, next);
}

int ProviderContainer::addListener(const ProviderBase& provider, Listener listener) {
  const int id = _nextListener++;
  _listeners.emplace(id, std::make_pair(&provider, std::move(listener)));
  return id;
}

void ProviderContainer::unlisten(int id) { _listeners.erase(id); }

void ProviderContainer::addDependency(const ProviderBase& dependency, const ProviderBase& dependent) {
  _elements[&dependency].dependents.insert(&dependent);
}

void ProviderContainer::addDisposer(const ProviderBase& provider, std::function<void()> hook) {
  _elements[&provider].disposers.push_back(std::move(hook));
}

void ProviderContainer::addOwnedListener(const ProviderBase& owner, int id) {
  _elements[&owner].ownedListeners.push_back(id);
}

void ProviderContainer::disposeElement(Element& element) {
  for (int id : element.ownedListeners) _listeners.erase(id);
  element.ownedListeners.clear();
  auto disposers = std::move(element.disposers);
  element.disposers.clear();
  for (auto& hook : disposers) hook();
}

void ProviderContainer::invalidate(const ProviderBase& provider) {
  auto it = _elements.find(&provider);
  if (it == _elements.end()) return;
  std::any previous = std::move(it->second.value);
  Builder builder = it->second.builder;
  const auto dependents = it->second.dependents;
  disposeElement(it->second);
  // Gone before the dependents are visited: a dependent with listeners rebuilds inside that loop
  // and reads this provider, and must build it anew rather than meet the old element.
  _elements.erase(it);
  for (const ProviderBase* dependent : dependents) invalidate(*dependent);

  // A value somebody listens to is rebuilt at once and its listeners told.
  bool listened = false;
  for (const auto& [id, entry] : _listeners) listened = listened || entry.first == &provider;
  if (listened && builder && previous.has_value()) {
    const std::any& next = valueOf(provider, builder);
    notify(provider, previous, std::any(next));
  }
}

bool ProviderContainer::exists(const ProviderBase& provider) const {
  auto it = _elements.find(&provider);
  return it != _elements.end() && it->second.value.has_value();
}

void ProviderContainer::clear() {
  while (!_elements.empty()) {
    // Taken out of the map before its hooks run, and the loop starts from begin() each time, since
    // a hook may add or drop elements.
    auto node = _elements.extract(_elements.begin());
    disposeElement(node.mapped());
  }
  _listeners.clear();
}

}  // namespace platform
