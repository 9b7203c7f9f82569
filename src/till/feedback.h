#pragma once

#include <QColor>
#include <QString>

#include <exception>

namespace till {

// The service locator's notice at the bottom of the window; nothing when no
// notice host is registered.
void showNotice(const QString& title, const QString& message, const QColor& background = QColor(),
                int durationMs = 3000);

// The red "Error" notices of the point of sale.
inline const QColor kErrorRed = QColor(0xD3, 0x2F, 0x2F);

// The text of a caught failure: the back end's failures in their text form,
// other exceptions by their message.
QString errorText(const std::exception& error);

}  // namespace till
