/*
 * Finds the navigators around a widget by walking up its parents, and sends a back request to the
 * first suitable one.
 */
#include "pop_screen.h"

#include "platform/navigator.h"
#include "platform/service_locator.h"

#include <QPointer>
#include <QWidget>

namespace ui {

QList<platform::Navigator*> navigatorsAbove(const QWidget* context) {
  QList<platform::Navigator*> found;
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    for (auto* navigator : w->findChildren<platform::Navigator*>(QString(), Qt::FindDirectChildrenOnly)) {
      found << navigator;
    }
    if (auto* linked = qobject_cast<platform::Navigator*>(w->property(kNavigatorProperty).value<QObject*>())) {
      // A linked navigator may also be a direct child found just before.
      if (!found.contains(linked)) found << linked;
    }
  }
  return found;
}

QCoro::Task<bool> popScreen(const QWidget* context) {
  // Chosen before any wait: the context may be gone once the page has closed.
  QList<QPointer<platform::Navigator>> candidates;
  const QList<platform::Navigator*> above = navigatorsAbove(context);
  if (!above.isEmpty()) {
    candidates << above.first();
    // Navigators between the nearest and the outermost are passed over.
    if (above.last() != above.first()) candidates << above.last();
  }
  if (auto* global = platform::ServiceLocator::instance().tryFind<platform::Navigator>()) candidates << global;

  for (const QPointer<platform::Navigator>& navigator : candidates) {
    // The first that can pop settles it: if its maybePop() answers false, the later candidates are
    // not asked.
    if (navigator && navigator->canPop()) co_return co_await navigator->maybePop();
  }
  co_return false;
}

}  // namespace ui
