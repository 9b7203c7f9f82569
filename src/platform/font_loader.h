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
//
// Registering a face costs a scan of all its glyphs, so the program's start
// registers only the faces its first screen draws with
// (`loadFirstScreenFaces`) and the others once that screen is shown (`load`).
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
    bool firstScreen = false;  // drawn by the launcher's first frame
  };

  // The bundled faces, as asset paths.
  static std::vector<Face> bundledFaces();

  // The loader of the bundled faces.
  static FontLoader& instance();

  explicit FontLoader(std::vector<Face> faces);

  // Registers every face not registered yet.
  void load();
  // Registers the faces the first screen draws with, not registered yet.
  void loadFirstScreenFaces();

  // Whether `family` was registered from (at least one of) its files. A family
  // none of whose faces has been tried yet has its faces registered first.
  bool isLoaded(const QString& family);

  // The family to draw `family` with: itself when it was registered, else the
  // system's default family. Loads first.
  QString family(const QString& family);

  // A font of `family` (or the system font) at `pixelSize` and `weight`.
  QFont font(const QString& family, int pixelSize, int weight = QFont::Normal);

 private:
  // Registers face `index` unless it was tried before; the caller holds `_mutex`.
  void loadFace(std::size_t index);

  std::vector<Face> _faces;
  std::vector<bool> _tried;          // per face: registration attempted
  std::map<QString, bool> _loaded;   // family -> at least one of its faces registered
  std::mutex _mutex;
};

}  // namespace platform
