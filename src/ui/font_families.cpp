/*
 * Asks the platform's font loader for a family only while an application object exists.
 */
#include "font_families.h"

#include "platform/font_loader.h"

#include <QGuiApplication>

namespace ui {

QString loadedFamily(const QString& family) {
  if (!QGuiApplication::instance()) return family;
  return platform::FontLoader::instance().family(family);
}

}  // namespace ui
