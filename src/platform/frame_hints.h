#pragma once

class QFont;
class QWidget;

namespace platform {

// What the application's page frame gives to the windows and overlays that
// belong to it but live outside its widget tree (dialogs, notices): its width
// limit and its text scale. The frame sets both at every layout; a widget
// marked here takes them when it is marked.
class FrameHints {
 public:
  static constexpr const char* kFramedProperty = "vxPageFramed";

  // Marks `widget` (and so everything in it) as framed, limits its width and
  // gives it the application's font at the frame's text scale. Mark before
  // building the content: what is built after inherits the scaled font.
  static void markFramed(QWidget* widget);
  static bool isMarked(const QWidget* widget);

  // The frame's width limit; 0 while there is no frame.
  static int widthLimit();
  static void setWidthLimit(int width);

  // The application's font at `scale` times its size.
  static QFont applicationFont(double scale);

  // The frame's text scale; 1.0 while there is no frame.
  static double textScale();
  static void setTextScale(double scale);
};

}  // namespace platform
