#pragma once

class QWidget;

namespace platform {

// What the application's page frame gives to the windows and overlays that
// belong to it but live outside its widget tree (dialogs, notices): its text
// scale (applied by the frame to every widget marked here) and its width limit.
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
