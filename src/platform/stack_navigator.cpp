#include "stack_navigator.h"

#include "service_locator.h"

#include <QFuture>

#include <qcorofuture.h>

namespace platform {

StackNavigator::StackNavigator(QObject* parent) : Navigator(parent), _stack(new QStackedWidget()) {
  _stack->setObjectName(QStringLiteral("pageStack"));
  ServiceLocator::instance().setOwnerResolver([this]() -> QObject* { return currentPage(); });
}

StackNavigator::~StackNavigator() {
  ServiceLocator::instance().setOwnerResolver(nullptr);
  while (!_pages.empty()) removeTop({});
  // The window usually owns the stack by now; otherwise it is ours.
  if (_stack && !_stack->parent()) delete _stack.data();
}

QWidget* StackNavigator::currentPage() const { return _pages.empty() ? nullptr : _pages.back().page.data(); }

QString StackNavigator::currentRouteName() const { return _pages.empty() ? QString() : _pages.back().name; }

QCoro::Task<QVariant> StackNavigator::push(QWidget* page, const QString& routeName) {
  auto promise = std::make_shared<QPromise<QVariant>>();
  promise->start();
  QFuture<QVariant> future = promise->future();
  add(page, routeName, std::move(promise));
  showTop();
  co_return co_await future;
}

void StackNavigator::replace(QWidget* page, const QString& routeName) {
  if (!_pages.empty()) removeTop({});
  add(page, routeName, nullptr);
  showTop();
}

void StackNavigator::replaceAll(QWidget* page, const QString& routeName) {
  while (!_pages.empty()) removeTop({});
  add(page, routeName, nullptr);
  showTop();
}

void StackNavigator::pop(const QVariant& result) {
  if (!canPop()) return;
  removeTop(result);
  showTop();
}

QCoro::Task<bool> StackNavigator::maybePop(const QVariant& result) {
  if (!canPop()) co_return false;
  QPointer<QWidget> page = currentPage();
  if (auto* guard = dynamic_cast<BackGuard*>(page.data())) {
    const bool mayPop = co_await guard->mayPop();
    // The stack may have moved on while the guard was asking.
    if (!mayPop || !page || currentPage() != page) co_return false;
  }
  pop(result);
  co_return true;
}

void StackNavigator::popUntil(const QString& routeName) {
  bool popped = false;
  while (canPop() && currentRouteName() != routeName) {
    removeTop({});
    popped = true;
  }
  if (popped) showTop();
}

void StackNavigator::add(QWidget* page, const QString& name, std::shared_ptr<QPromise<QVariant>> result) {
  _pages.push_back(Page{page, name, std::move(result)});
  if (page && _stack) _stack->addWidget(page);
}

void StackNavigator::removeTop(const QVariant& result) {
  Page top = std::move(_pages.back());
  _pages.pop_back();
  if (QWidget* page = top.page.data()) {
    if (_stack) _stack->removeWidget(page);
    page->hide();
    page->setParent(nullptr);
    page->deleteLater();
  }
  if (top.result) {
    top.result->addResult(result);
    top.result->finish();
  }
}

void StackNavigator::showTop() {
  if (QWidget* page = currentPage(); page && _stack) {
    _stack->setCurrentWidget(page);
    page->setFocus();
  }
  emit changed();
}

}  // namespace platform
