#pragma once

#include "navigator.h"

#include <QPointer>
#include <QPromise>
#include <QStackedWidget>

#include <memory>
#include <vector>

namespace platform {

// The page stack of the main window: a QStackedWidget showing the top page.
// It owns the pages pushed to it and deletes each page (later, so that a page
// may pop itself from one of its own slots) once it leaves the stack.
//
// While it lives, registrations in the ServiceLocator without an explicit owner
// are bound to its current page. A page that registers its controller while it
// is being built (before it is on top) passes itself as owner.
class StackNavigator : public Navigator {
  Q_OBJECT
 public:
  explicit StackNavigator(QObject* parent = nullptr);
  ~StackNavigator() override;

  // The widget to put into the window (e.g. as its central widget); the window
  // then owns it.
  QStackedWidget* widget() const { return _stack; }

  QCoro::Task<QVariant> push(QWidget* page, const QString& routeName = {}) override;
  void replace(QWidget* page, const QString& routeName = {}) override;
  void replaceAll(QWidget* page, const QString& routeName = {}) override;
  bool canPop() const override { return _pages.size() > 1; }
  void pop(const QVariant& result = {}) override;
  QCoro::Task<bool> maybePop(const QVariant& result = {}) override;
  void popUntil(const QString& routeName) override;
  QWidget* currentPage() const override;
  QString currentRouteName() const override;
  int depth() const override { return static_cast<int>(_pages.size()); }

 private:
  struct Page {
    QPointer<QWidget> page;
    QString name;
    std::shared_ptr<QPromise<QVariant>> result;  // set for pushed pages
  };

  void add(QWidget* page, const QString& name, std::shared_ptr<QPromise<QVariant>> result);
  void removeTop(const QVariant& result);
  void showTop();

  QPointer<QStackedWidget> _stack;
  std::vector<Page> _pages;
};

}  // namespace platform
