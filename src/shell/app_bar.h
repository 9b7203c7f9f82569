#pragma once

#include <QAbstractButton>
#include <QString>

namespace shell {

// A bar across the top of a launcher page: an optional leading control, an
// optional title and optional trailing actions, on the theme's app-bar colour.
struct AppBarParts {
  QWidget* leading = nullptr;
  QWidget* title = nullptr;
  QWidget* trailing = nullptr;
};
QWidget* makeAppBar(const AppBarParts& parts, QWidget* parent);

// An icon button of the app bar showing a glyph of the outline icon font.
QAbstractButton* glyphButton(char32_t codePoint, const QString& objectName, const QString& accessibleName,
                             QWidget* parent);

// The back chevron that closes the current page. `mirrored`: the chevron
// follows the text direction.
QAbstractButton* backButton(bool mirrored, QWidget* parent);

}  // namespace shell
