#pragma once

#include "platform/icons.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>

class QLabel;
class QToolButton;
class QWidget;

namespace till::productui {

// A flat icon button with its objectName, accessible name and tool tip.
QToolButton* iconButton(platform::IconGlyph glyph, const QColor& color, const QString& name, const QString& label);

// The product's picture scaled to fill `height` (cropped), or a light-grey
// box with the missing-image icon.
QLabel* picture(const std::optional<QByteArray>& bytes, int width, int height);

// A small rounded badge.
QLabel* badge(const QString& text, const QColor& background, const QColor& foreground, int maxWidth = 0);

}  // namespace till::productui
