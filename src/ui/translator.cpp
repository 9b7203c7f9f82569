/*
 * Keeps one translation map for the whole program and looks texts up in it. loadFrom fills it from
 * a JSON object; translate reads it and falls back on a text made from the key.
 */
#include "translator.h"

#include "language.h"

#include "platform/paths.h"

#include <QFile>

#include <nlohmann/json.hpp>

namespace ui {
namespace {

// No value means nothing was loaded, which translate treats differently from a loaded map that
// lacks the key.
std::optional<QHash<QString, QString>>& map() {
  static std::optional<QHash<QString, QString>> m;
  return m;
}

// Values other than strings become their JSON text: 5 gives "5" and null gives "null".
QString textForm(const nlohmann::ordered_json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

}  // namespace

QCoro::Task<bool> Translator::changeLanguage(Language language) {
  co_return loadFrom(platform::Paths::asset(QStringLiteral("lang/%1.json").arg(language.code())));
}

bool Translator::loadFrom(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  const auto json = nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return false;
  // Filled apart and moved in at the end, so a failed load leaves the old map in place.
  QHash<QString, QString> next;
  for (const auto& [key, value] : json.items()) next.insert(QString::fromStdString(key), textForm(value));
  map() = std::move(next);
  return true;
}

QString Translator::translate(const QString& key) {
  const auto& m = map();
  if (!m) return key;
  if (auto it = m->constFind(key); it != m->constEnd()) return *it;
  return autoTranslate(key);
}

QString Translator::autoTranslate(const QString& text) {
  const QStringList pieces = text.split(QLatin1Char('_'));
  QString words;
  for (const QString& piece : pieces) {
    // "a__b" has an empty piece, and so has an empty text.
    if (piece.isEmpty()) return text;
    words += piece.left(1).toUpper() + piece.mid(1) + QLatin1Char(' ');
  }
  return words;
}

bool Translator::hasMap() { return map().has_value(); }
void Translator::clear() { map().reset(); }

}  // namespace ui
