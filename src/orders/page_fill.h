#pragma once

class QWidget;

namespace ui {
struct ThemeData;
}

namespace orders {

// Paints `page` with the order area's page background.
void fillOrderPage(QWidget* page, const ui::ThemeData& theme);

}  // namespace orders
