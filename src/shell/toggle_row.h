#pragma once

#include "shell/toggle_rows.h"

#include <QAbstractButton>
#include <QColor>

namespace shell {

// One row of the drawer or the preferences screen: a small tinted picture on
// a faint fill of its accent colour, the label, and the forward chevron. The
// whole row is one tap target without splash or highlight.
class ToggleRow : public QAbstractButton {
  Q_OBJECT
 public:
  ToggleRow(const ToggleRowSpec& decl, const QColor& accent, const QString& objectName, QWidget* parent = nullptr);

  QString label() const { return _label; }
  QString iconAsset() const { return _iconAsset; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  QString _iconAsset;
};

// The theme row and the direction row for the current state.
ToggleRow* themeRow(RowPlace place, QWidget* parent);
ToggleRow* directionRow(RowPlace place, QWidget* parent);

}  // namespace shell
