// A sample screen for the screenshot program: the page stack with a page that
// shows the bundled fonts and the launcher's icon glyphs, and a notice over it.
#include "platform/font_loader.h"
#include "platform/icons.h"
#include "platform/stack_navigator.h"
#include "platform/toast_notices.h"
#include "support/screenshot_registry.h"

#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

namespace {

using platform::FontLoader;
using platform::Icons;

// Returns the page without a parent, so the caller has to place it in a window. The labels are
// children of the page and go with it.
QWidget* samplePage(bool dark) {
  const QColor text = dark ? QColor(0xe6, 0xe6, 0xe6) : QColor(0x1f, 0x1f, 0x1f);
  const QColor primary = dark ? QColor(0x8a, 0xb4, 0xf8) : QColor(0x1e, 0x5a, 0xd6);
  auto* page = new QWidget();
  page->setObjectName("samplePage");
  // A child widget does not paint its own Window colour unless this is on; without it the
  // background set below would not show.
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, dark ? QColor(0x12, 0x12, 0x12) : QColor(0xfa, 0xfa, 0xfa));
  // The labels inherit this colour from the page's palette, which is why addText sets none. The
  // glyphs take theirs as an argument, since it is drawn into the pixmap.
  palette.setColor(QPalette::WindowText, text);
  page->setPalette(palette);

  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(24, 24, 24, 24);
  // Appends to the layout, so the order of the calls is the order on the page from top to bottom.
  auto addText = [&](const QString& family, int size, int weight, const QString& value) {
    auto* label = new QLabel(value, page);
    label->setFont(FontLoader::instance().font(family, size, weight));
    label->setWordWrap(true);
    layout->addWidget(label);
  };
  addText(FontLoader::kIbmPlexSans, 28, QFont::DemiBold, "Vextora Desktop");
  addText(FontLoader::kIbmPlexSans, 16, QFont::Normal, "IBM Plex Sans — Puntos de venta, Órdenes de pedidos, Cobranzas");
  addText(FontLoader::kIbmPlexSans, 16, QFont::Light, "IBM Plex Sans Light — 1.234,56 $");
  addText(FontLoader::kABeeZee, 18, QFont::Normal, "ABeeZee — Toma física");
  addText(FontLoader::kAbel, 18, QFont::Normal, "Abel — Administrador de tiendas");

  auto* glyphs = new QGridLayout();
  // The captions are typed by hand beside the constants and nothing compares the two, so a changed
  // code point needs its caption changed as well.
  const std::pair<char32_t, const char*> named[] = {
      {Icons::kOrdersTile, "E15E"},      {Icons::kPointOfSaleTile, "E15F"}, {Icons::kStoreAdminTile, "E345"},
      {Icons::kFoodAndBeverageTile, "E3AD"}, {Icons::kCollectionsTile, "E0B5"}, {Icons::kStockCountTile, "E2CF"},
      {Icons::kAppsTab, "E0F8"},         {Icons::kAdminTab, "E52D"},        {Icons::kBackChevron, "E072"},
      {Icons::kForwardChevron, "E073"}};
  int column = 0;
  // Each entry fills one column, glyph in row 0 and caption in row 1; the ten entries take columns
  // 0 to 9.
  for (const auto& [codePoint, caption] : named) {
    auto* icon = new QLabel(page);
    icon->setPixmap(Icons::pixmap(Icons::forCodePoint(codePoint), 32, primary, 1.0));
    icon->setAlignment(Qt::AlignCenter);
    auto* label = new QLabel(QString::fromLatin1(caption), page);
    label->setAlignment(Qt::AlignCenter);
    glyphs->addWidget(icon, 0, column);
    glyphs->addWidget(label, 1, column);
    ++column;
  }
  layout->addLayout(glyphs);
  // Takes up the spare height, so the content stays together at the top.
  layout->addStretch();
  return page;
}

REGISTER_SCREENSHOT("platform-sample", [](bool dark) -> QWidget* {
  auto* window = new QMainWindow();
  auto* navigator = new platform::StackNavigator(window);
  window->setCentralWidget(navigator->widget());
  navigator->replaceAll(samplePage(dark), "sample");
  auto* notices = new platform::ToastNotices(window, window);
  // A minute on screen keeps both notices up while the picture is taken.
  notices->show({.title = "Notice", .message = "A transient notice over the page", .durationMs = 60000});
  // Neither notice names a position, so both stack at the same default edge. The texts must
  // differ, because a notice said again while it shows is not doubled.
  notices->show({.message = "A notice that came next, under the first", .durationMs = 60000});
  return window;
});

}  // namespace
