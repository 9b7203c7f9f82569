#pragma once

#include "my_container.h"
#include "my_shadow.h"

#include <QWidget>

#include <optional>

class QGraphicsDropShadowEffect;

namespace ui {

// A box in the card colour with a divider-coloured border and one soft
// shadow below it. It has no tap action of its own.
class MyCard : public QWidget {
  Q_OBJECT
 public:
  MyCard(QWidget* content, int paddingAll, std::optional<double> borderRadiusAll = std::nullopt,
         QWidget* parent = nullptr);

  static ContainerDecoration resolve(int paddingAll, std::optional<double> borderRadiusAll, const ThemeData& theme);
  ContainerDecoration decoration() const;
  const MyShadow& shadow() const { return _shadow; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refreshShadow();

  int _paddingAll;
  std::optional<double> _borderRadius;
  MyShadow _shadow;
  QGraphicsDropShadowEffect* _effect;
};

}  // namespace ui
