#pragma once

#include <QColor>

// The colours the order area gives to order states and to its notices.
namespace orders::statusColors {

inline QColor blue() { return QColor(0x21, 0x96, 0xF3); }
inline QColor teal() { return QColor(0x00, 0x96, 0x88); }
inline QColor green() { return QColor(0x4C, 0xAF, 0x50); }
inline QColor orange() { return QColor(0xFF, 0x98, 0x00); }
inline QColor red() { return QColor(0xF4, 0x43, 0x36); }
inline QColor grey() { return QColor(0x9E, 0x9E, 0x9E); }

}  // namespace orders::statusColors
