#pragma once

class QLineEdit;

namespace ui {

// Hides or shows what is typed in a PIN or password field. Hidden, each
// character shows as "•" (Qt's own mask character depends on the style and
// the platform: "●" or "*").
void setTextHidden(QLineEdit* field, bool hidden);

}  // namespace ui
