#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <qcorotask.h>

#include <functional>

class QWidget;

namespace platform {

// A stack of pages inside the main window. Pages are widgets; the navigator
// owns them from the moment they are pushed and deletes a page when it leaves
// the stack (which releases the controllers bound to it in the ServiceLocator).
class Navigator : public QObject {
  Q_OBJECT
 public:
  using PageFactory = std::function<QWidget*()>;

  using QObject::QObject;
  ~Navigator() override = default;

  // Shows `page` on top; the task completes with the value the page is popped
  // with (an invalid QVariant when it is removed any other way).
  virtual QCoro::Task<QVariant> push(QWidget* page, const QString& routeName = {}) = 0;
  // Replaces the top page.
  virtual void replace(QWidget* page, const QString& routeName = {}) = 0;
  // Replaces the whole stack with `page`.
  virtual void replaceAll(QWidget* page, const QString& routeName = {}) = 0;
  virtual bool canPop() const = 0;
  // Removes the top page, completing its push with `result`. No-op on the last page.
  virtual void pop(const QVariant& result = {}) = 0;
  // A back request: asks the top page's back guard (if any) and pops when it
  // agrees. Completes with whether a page was popped.
  virtual QCoro::Task<bool> maybePop(const QVariant& result = {}) = 0;
  // Pops until the page named `routeName` is on top (or only one page is left).
  virtual void popUntil(const QString& routeName) = 0;
  virtual QWidget* currentPage() const = 0;
  virtual QString currentRouteName() const = 0;
  virtual int depth() const = 0;

  // Pages that a lower area must open without including a higher one are
  // registered by name at start-up.
  void registerPage(const QString& name, PageFactory factory) { _factories[name] = std::move(factory); }
  QWidget* createPage(const QString& name) const {
    auto it = _factories.find(name);
    return it == _factories.end() ? nullptr : it->second();
  }

 signals:
  void changed();

 private:
  std::map<QString, PageFactory> _factories;
};

// A page may install a back guard: a back request is refused when it yields false.
class BackGuard {
 public:
  virtual ~BackGuard() = default;
  virtual QCoro::Task<bool> mayPop() = 0;
};

}  // namespace platform
