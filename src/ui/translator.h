#pragma once

#include <QHash>
#include <QString>

#include <qcorotask.h>

#include <optional>

namespace ui {

class Language;

// The translations of the launcher's drawer and preferences texts. No map
// exists until a translation file has loaded; each load replaces it whole.
class Translator {
 public:
  Translator() = delete;

  // Loads the asset lang/<code>.json. Yields false (and keeps the map) when
  // the file is missing, does not parse, or is not a JSON object.
  static QCoro::Task<bool> changeLanguage(Language language);
  // The same from a file path (the asset's, or a test's).
  static bool loadFrom(const QString& path);

  // The text to show for `key`: the key itself while no map exists, the
  // map's value, or else autoTranslate(key).
  static QString translate(const QString& key);
  // "modo_claro" -> "Modo Claro " (each piece capitalised and followed by a
  // blank); a text with an empty piece is returned unchanged.
  static QString autoTranslate(const QString& text);

  static bool hasMap();
  static void clear();  // no map (tests)
};

}  // namespace ui
