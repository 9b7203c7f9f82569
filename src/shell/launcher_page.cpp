/*
 * Lays out a launcher tab as a scrolling list from a table of sections, and defines the two tabs
 * as that same page with different tables. The constructor binds the table and then asks for the
 * first build; build creates the widgets below the content widget it is given. Theme colours are
 * read inside build, so a later build picks up the theme in force then.
 */
#include "shell/launcher_page.h"

#include "shell/launcher_painting.h"
#include "shell/single_page_item.h"
#include "ui/app_theme.h"
#include "ui/my_container.h"
#include "ui/my_text.h"
#include "ui/my_text_style.h"
#include "ui/thin_scroll_bar.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace shell {

// The sections are kept by reference, so the vector must outlive the page. The first build is
// asked for here and not in the base class, whose constructor runs before _sections is bound.
LauncherPage::LauncherPage(const std::vector<LauncherSection>& sections, const QString& objectName, QWidget* parent)
    : RebuildingScreen(parent), _sections(sections) {
  setObjectName(objectName);
  rebuildNow();
}

void LauncherPage::build(QWidget* content) {
  const ui::ThemeData& theme = ui::AppTheme::theme();
  auto* outer = new QVBoxLayout(content);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(content);
  scroll->setObjectName(QStringLiteral("launcherList"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width, so the list scrolls vertically and needs no
  // horizontal bar.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ui::useThinScrollBar(scroll, theme.scaffoldBackgroundColor, theme.colorScheme.onSurface);
  // The list measures its font for its size hint: the kit's family, so that
  // the first frame does not load the system's font for that alone.
  QFont font = scroll->font();
  font.setFamily(ui::MyTextStyle::fontFamily());
  scroll->setFont(font);
  outer->addWidget(scroll);

  auto* list = new QWidget();
  list->setObjectName(QStringLiteral("launcherListContent"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(20, 16, 20, 20);
  column->setSpacing(12);
  for (const LauncherSection& section : _sections) {
    ui::MyText* heading = ui::MyText::titleSmall(section.heading, 700, {.muted = true});
    heading->setObjectName(QStringLiteral("sectionHeading"));
    alignToStart(heading);
    column->addSpacing(8);
    column->addWidget(heading);
    auto* grid = new TileGrid(list);
    for (const LauncherTile& tile : section.tiles) grid->addTile(new SinglePageItem(tile));
    column->addWidget(grid);
  }
  column->addSpacing(12);

  ui::MyText* footerText = ui::MyText::bodyMedium(
      QStringLiteral("VextoraERP"), {.color = theme.colorScheme.primary, .fontWeight = 600, .textAlign = Qt::AlignCenter});
  auto* footer = new ui::MyContainer(footerText, {.color = faint(theme.colorScheme.primary)}, list);
  footer->setObjectName(QStringLiteral("launcherFooter"));
  column->addWidget(footer);
  column->addStretch(1);
  // Set last, when the content has its layout. The scroll area becomes the owner of the list,
  // which was made without a parent.
  scroll->setWidget(list);
}

// appsSections returns a function-local static, which meets the lifetime the base class needs;
// adminSections below does the same.
FullAppsHome::FullAppsHome(QWidget* parent) : LauncherPage(appsSections(), QStringLiteral("fullAppsHome"), parent) {}

OthersHome::OthersHome(QWidget* parent) : LauncherPage(adminSections(), QStringLiteral("othersHome"), parent) {}

}  // namespace shell
