#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace shell {

// Applies a text scale to every text below a root widget: the root's font
// (which widgets without a font of their own inherit) and each font that a
// widget set for itself (the kit's texts) are drawn at `scale` times the size
// they were given. The scale replaces any earlier one; it is not multiplied.
// Dialogs and notices marked with platform::FrameHints belong to the root
// too, although they live outside its widget tree: the mark gives them the
// scaled font, and the fonts their texts set for themselves are scaled here.
class TextScaler : public QObject {
  Q_OBJECT
 public:
  explicit TextScaler(QWidget* root);
  ~TextScaler() override;

  double scale() const { return _scale; }
  void setScale(double scale);

  // The size a widget's font was given, before scaling (tests).
  static double baseSize(const QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool isBelowRoot(const QWidget* widget) const;
  // Below the root, or in a marked dialog or notice.
  bool isScaled(const QWidget* widget) const;
  void applyTo(QWidget* widget);
  void applyToRoot();

  QPointer<QWidget> _root;
  double _scale = 1.0;
  bool _applying = false;
};

}  // namespace shell
