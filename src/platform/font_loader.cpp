/*
 * Hands font files to Qt's font database, each at most once, and tells callers which family to
 * draw with. A request goes from font() through family() to isLoaded(), which registers a family's
 * faces on demand when none was tried yet. `_mutex` guards the tried flags and the family map: the
 * public loading methods take it, and loadFace() relies on it being held.
 */
#include "font_loader.h"

#include "log.h"
#include "paths.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>

namespace platform {

std::vector<FontLoader::Face> FontLoader::bundledFaces() {
  std::vector<Face> faces;
  // The launcher draws with the regular, medium and semi-bold weights and the icons.
  const std::pair<const char*, bool> weights[] = {{"Thin", false},   {"ExtraLight", false}, {"Light", false},
                                                  {"Regular", true}, {"Medium", true},      {"SemiBold", true},
                                                  {"Bold", false}};
  for (const auto& [weight, firstScreen] : weights) {
    faces.push_back({kIbmPlexSans, Paths::asset(QStringLiteral("fonts/IBMPlexSans-%1.ttf").arg(QLatin1String(weight))),
                     firstScreen});
  }
  faces.push_back({kABeeZee, Paths::asset(QStringLiteral("fonts/ABeeZee-Regular.ttf"))});
  faces.push_back({kAbel, Paths::asset(QStringLiteral("fonts/Abel-Regular.ttf"))});
  faces.push_back({kIcons, Paths::asset(QStringLiteral("icons/lucide.ttf")), true});
  return faces;
}

FontLoader& FontLoader::instance() {
  static FontLoader loader(bundledFaces());
  return loader;
}

// `_tried` takes its size from the member, since the parameter has been moved from; this needs
// `_faces` to stay declared before `_tried`.
FontLoader::FontLoader(std::vector<Face> faces) : _faces(std::move(faces)), _tried(_faces.size(), false) {}

namespace {

// Registers one font file. A bundled face is handed over where it lies in the
// program's resources, without a copy: only the pages of the file that Qt
// reads are touched, which saves several milliseconds at every start.
int addFont(const QString& path) {
  const QResource resource(path);
  // A compressed resource does not hold the font's bytes as they are, so it is loaded by path
  // below, as is a path that names no resource.
  if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.size() > 0) {
    return QFontDatabase::addApplicationFontFromData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size()));
  }
  return QFile::exists(path) ? QFontDatabase::addApplicationFont(path) : -1;
}

}  // namespace

void FontLoader::loadFace(std::size_t index) {
  if (_tried[index]) return;
  // Set before the attempt, so a file that fails is logged once and not tried again.
  _tried[index] = true;
  const Face& face = _faces[index];
  // An existing entry keeps its value: once Regular has loaded, a missing Bold leaves the family
  // true. A failed first face still leaves an entry, set to false.
  auto [it, inserted] = _loaded.try_emplace(face.family, false);
  if (addFont(face.path) >= 0) {
    it->second = true;
  } else {
    logLine(QStringLiteral("[FontLoader] font file %1 is missing or unreadable; %2 falls back to the system font")
                .arg(face.path, face.family));
  }
}

void FontLoader::load() {
  std::lock_guard lock(_mutex);
  for (std::size_t i = 0; i < _faces.size(); ++i) loadFace(i);
}

void FontLoader::loadFirstScreenFaces() {
  std::lock_guard lock(_mutex);
  for (std::size_t i = 0; i < _faces.size(); ++i) {
    if (_faces[i].firstScreen) loadFace(i);
  }
}

bool FontLoader::isLoaded(const QString& family) {
  std::lock_guard lock(_mutex);
  // An entry means that some face was tried. After loadFirstScreenFaces() "IBM Plex Sans" has one,
  // so its Thin and Bold faces wait for load().
  if (!_loaded.contains(family)) {
    for (std::size_t i = 0; i < _faces.size(); ++i) {
      if (_faces[i].family == family) loadFace(i);
    }
  }
  auto it = _loaded.find(family);
  return it != _loaded.end() && it->second;
}

QString FontLoader::family(const QString& family) {
  if (isLoaded(family)) return family;
  return QGuiApplication::font().family();
}

QFont FontLoader::font(const QString& family, int pixelSize, int weight) {
  QFont f(this->family(family));
  f.setPixelSize(pixelSize);
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

}  // namespace platform
