#pragma once

class QWidget;

namespace ui {
struct ThemeData;
}

namespace till {

// Paints `page` with the point-of-sale theme's page background.
void fillPage(QWidget* page, const ui::ThemeData& theme);

}  // namespace till
