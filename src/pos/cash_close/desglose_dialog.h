#pragma once

// The cash breakdown: the cashier counts notes and coins by denomination and
// applies the total as the cash in the till.
#include <QMap>
#include <QWidget>

#include <qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;

namespace platform {
class Prompter;
}

namespace pos {

class DesgloseDialog : public QWidget {
  Q_OBJECT
 public:
  explicit DesgloseDialog(QWidget* parent = nullptr);

  // Shows the breakdown as a modal dialog ("Cancelar", "Aplicar"; a tap
  // outside closes it). The total on "Aplicar", nothing otherwise.
  static QCoro::Task<std::optional<double>> ask(platform::Prompter& prompter, int screenWidth);

  static const std::vector<double>& denominaciones();
  // The sum of denomination x count, in list order.
  double computeTotal() const;
  // A trimmed whole number; 0 when empty or not one.
  static int parseIntSafe(const QString& text);

  QLineEdit* countField(double denominacion) const { return _controllers.value(denominacion); }

 signals:
  void totalChanged(double total);

 private:
  void refresh();

  QMap<double, QLineEdit*> _controllers;
  QMap<double, QLabel*> _subtotals;
  QLabel* _total = nullptr;
};

}  // namespace pos
