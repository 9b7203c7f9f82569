#pragma once

class QWidget;

namespace platform {

// What the application's page frame gives to the windows and overlays that
// belong to it but live outside its widget tree (dialogs, notices): its width
// limit. The mark also names them for whatever else the frame gives.
class FrameHints {
 public:
  static constexpr const char* kFramedProperty = "vxPageFramed";

  // Marks `widget` (and so everything in it) as framed, and limits its width.
  static void markFramed(QWidget* widget);
  static bool isMarked(const QWidget* widget);

  // The frame's width limit; 0 while there is no frame.
  static int widthLimit();
  static void setWidthLimit(int width);
};

}  // namespace platform
