/*
 * Holds the fixed tables of sections and tiles behind the two launcher tabs. Small builders fill a
 * LauncherTile either with a glyph or with an image path, and the tables name the route that is
 * opened for it.
 */
#include "shell/launcher_tiles.h"

namespace shell {

namespace {

QString launcherIcon(const char* file) { return QStringLiteral("icons/launcher/") + QString::fromLatin1(file); }

// The values follow the field order of LauncherTile, so reordering that struct changes their
// meaning. The empty image path is what selects the glyph.
LauncherTile glyphTile(const char* caption, char32_t glyph, const QString& route, const char* objectName) {
  return {QString::fromUtf8(caption), {}, glyph, route, QString::fromLatin1(objectName)};
}

// Takes no route: the image tiles all lead to the maintenance page.
LauncherTile imageTile(const char* caption, const char* file, const char* objectName) {
  return {QString::fromUtf8(caption), launcherIcon(file), 0, routes::maintenance, QString::fromLatin1(objectName)};
}

}  // namespace

const std::vector<LauncherSection>& appsSections() {
  // Built at the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<LauncherSection> sections{
      {QStringLiteral("VENTAS"),
       {glyphTile("Ordenes de pedidos", 0xE15E, routes::login, "tileOrdenesPedidos"),
        glyphTile("Puntos de venta", 0xE15F, routes::splash, "tilePuntosVenta"),
        glyphTile("Administrador de tiendas", 0xE345, routes::maintenance, "tileAdministradorTiendas"),
        glyphTile("F&B Pos", 0xE3AD, routes::maintenance, "tileFbPos")}},
      {QString::fromUtf8("GESTIÓN"),
       {glyphTile("Cobranzas", 0xE0B5, routes::maintenance, "tileCobranzas"),
        glyphTile("Toma fisica", 0xE2CF, routes::maintenance, "tileTomaFisica")}},
  };
  return sections;
}

const std::vector<LauncherSection>& adminSections() {
  static const std::vector<LauncherSection> sections{
      {QStringLiteral("KPI's"),
       {imageTile("Estado Financiero", "cartesian_bars_outline.png", "tileEstadoFinanciero"),
        imageTile("Bancos", "pie_chart_outline.png", "tileBancos"),
        imageTile("Cartera", "cartesian_bars_sync_outline.png", "tileCartera"),
        imageTile("Proveedores", "calendar_outline.png", "tileProveedores")}},
      {QStringLiteral("OTROS"),
       {imageTile("Inventario", "albums_outline.png", "tileInventario"),
        imageTile("Nómina", "reader_outline.png", "tileNomina")}},
  };
  return sections;
}

// Gives the relative path "icons/launcher/rocket-outline.png", to be resolved against the assets
// root.
QString fallbackTileAsset() { return launcherIcon("rocket-outline.png"); }

}  // namespace shell
