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
  for (const char* weight : {"Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold"}) {
    faces.push_back({kIbmPlexSans, Paths::asset(QStringLiteral("fonts/IBMPlexSans-%1.ttf").arg(QLatin1String(weight)))});
  }
  faces.push_back({kABeeZee, Paths::asset(QStringLiteral("fonts/ABeeZee-Regular.ttf"))});
  faces.push_back({kAbel, Paths::asset(QStringLiteral("fonts/Abel-Regular.ttf"))});
  faces.push_back({kIcons, Paths::asset(QStringLiteral("icons/lucide.ttf"))});
  return faces;
}

FontLoader& FontLoader::instance() {
  static FontLoader loader(bundledFaces());
  return loader;
}

FontLoader::FontLoader(std::vector<Face> faces) : _faces(std::move(faces)) {}

namespace {

// Registers one font file. A bundled face is handed over where it lies in the
// program's resources, without a copy: only the pages of the file that Qt
// reads are touched, which saves several milliseconds at every start.
int addFont(const QString& path) {
  const QResource resource(path);
  if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.size() > 0) {
    return QFontDatabase::addApplicationFontFromData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size()));
  }
  return QFile::exists(path) ? QFontDatabase::addApplicationFont(path) : -1;
}

}  // namespace

void FontLoader::load() {
  std::call_once(_once, [this] {
    for (const Face& face : _faces) {
      auto [it, inserted] = _loaded.try_emplace(face.family, false);
      const int id = addFont(face.path);
      if (id >= 0) {
        it->second = true;
      } else {
        logLine(QStringLiteral("[FontLoader] font file %1 is missing or unreadable; %2 falls back to the system font")
                    .arg(face.path, face.family));
      }
    }
  });
}

bool FontLoader::isLoaded(const QString& family) {
  load();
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
