#pragma once

#include <QFont>
#include <QString>

#include <map>
#include <mutex>
#include <vector>

namespace platform {

// Registers the bundled font families with Qt, once per process: IBM Plex Sans
// (every text of the component kit), ABeeZee and Abel, and the outline icon
// font. A font file that is missing or unreadable is logged and its family
// falls back to the system font; the program goes on.
class FontLoader {
 public:
  static inline const QString kIbmPlexSans = QStringLiteral("IBM Plex Sans");
  static inline const QString kABeeZee = QStringLiteral("ABeeZee");
  static inline const QString kAbel = QStringLiteral("Abel");
  static inline const QString kIcons = QStringLiteral("lucide");

  // One font file: the family it provides and its path (a Qt resource path or
  // a file).
  struct Face {
    QString family;
    QString path;
  };

  // The bundled faces, as asset paths.
  static std::vector<Face> bundledFaces();

  // The loader of the bundled faces.
  static FontLoader& instance();

  explicit FontLoader(std::vector<Face> faces);

  // Registers every face; only the first call does anything.
  void load();

  // Whether `family` was registered from (at least one of) its files.
  bool isLoaded(const QString& family);

  // The family to draw `family` with: itself when it was registered, else the
  // system's default family. Loads first.
  QString family(const QString& family);

  // A font of `family` (or the system font) at `pixelSize` and `weight`.
  QFont font(const QString& family, int pixelSize, int weight = QFont::Normal);

 private:
  std::vector<Face> _faces;
  std::once_flag _once;
  std::map<QString, bool> _loaded;  // family -> at least one of its faces registered
};

}  // namespace platform
