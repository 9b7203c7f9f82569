/*
 * Creates the page registered for a route and puts it in place of the current page or of all
 * pages, reporting whether there was one.
 */
#include "till/till_routes.h"

#include "platform/log.h"
#include "platform/navigator.h"

namespace till {

namespace {

QWidget* pageFor(platform::Navigator& navigator, const QString& route) {
  QWidget* page = navigator.createPage(route);
  if (!page) platform::logLine(QStringLiteral("[till] página no registrada: ") + route);
  return page;
}

}  // namespace

bool replaceWithPage(platform::Navigator& navigator, const QString& route) {
  QWidget* page = pageFor(navigator, route);
  // The navigator is changed only once a page exists, so an unregistered route leaves the present
  // page standing.
  if (page) navigator.replace(page, route);
  return page != nullptr;
}

bool replaceAllWithPage(platform::Navigator& navigator, const QString& route) {
  QWidget* page = pageFor(navigator, route);
  if (page) navigator.replaceAll(page, route);
  return page != nullptr;
}

}  // namespace till
