#include "till/till_routes.h"

#include "platform/log.h"
#include "platform/navigator.h"

namespace till {

bool replaceWithPage(platform::Navigator& navigator, const QString& route) {
  QWidget* page = navigator.createPage(route);
  if (!page) {
    platform::logLine(QStringLiteral("[till] página no registrada: ") + route);
    return false;
  }
  navigator.replace(page, route);
  return true;
}

}  // namespace till
