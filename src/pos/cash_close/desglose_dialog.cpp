#include "pos/cash_close/desglose_dialog.h"

#include "platform/prompter.h"
#include "ui/my_text.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace pos {

namespace {

QString twoDecimals(double value) { return QString::number(value, 'f', 2); }

}  // namespace

const std::vector<double>& DesgloseDialog::denominaciones() {
  static const std::vector<double> values = {0.01, 0.05, 0.1, 0.25, 0.5, 1, 5, 10, 20, 50, 100};
  return values;
}

DesgloseDialog::DesgloseDialog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("desgloseDialog"));
  auto* column = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  grid->setHorizontalSpacing(12);
  int row = 0;
  int headerColumn = 0;
  for (const char* header : {"Denominación", "Cantidad", "Subtotal"}) {
    grid->addWidget(ui::MyText::labelMedium(QString::fromUtf8(header), 600), row, headerColumn++);
  }
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), this);
  for (double value : denominaciones()) {
    ++row;
    const QString label = QStringLiteral("$") + twoDecimals(value);
    grid->addWidget(ui::MyText::bodyMedium(label), row, 0);
    auto* count = new QLineEdit(QStringLiteral("0"), this);
    count->setObjectName(QStringLiteral("desgloseCount_") + twoDecimals(value));
    count->setAccessibleName(QStringLiteral("Cantidad ") + label);
    count->setAlignment(Qt::AlignRight);
    count->setMaxLength(6);
    count->setValidator(digits);
    count->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(count, &QLineEdit::textChanged, this, &DesgloseDialog::refresh);
    grid->addWidget(count, row, 1);
    auto* subtotal = ui::MyText::bodyMedium(QString());
    subtotal->setObjectName(QStringLiteral("desgloseSubtotal_") + twoDecimals(value));
    subtotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(subtotal, row, 2);
    _controllers.insert(value, count);
    _subtotals.insert(value, subtotal);
  }
  column->addLayout(grid);
  auto* totalRow = new QHBoxLayout();
  totalRow->addWidget(ui::MyText::titleSmall(QStringLiteral("Total desglose"), 600), 1);
  _total = ui::MyText::titleSmall(QString(), 700);
  _total->setObjectName(QStringLiteral("desgloseTotal"));
  totalRow->addWidget(_total);
  column->addLayout(totalRow);
  refresh();
}

int DesgloseDialog::parseIntSafe(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? value : 0;
}

double DesgloseDialog::computeTotal() const {
  double total = 0.0;
  for (double value : denominaciones()) total += value * parseIntSafe(_controllers.value(value)->text());
  return total;
}

void DesgloseDialog::refresh() {
  for (double value : denominaciones()) {
    const double subtotal = value * parseIntSafe(_controllers.value(value)->text());
    _subtotals.value(value)->setText(subtotal > 0 ? QStringLiteral("$") + twoDecimals(subtotal) : QString());
  }
  const double total = computeTotal();
  _total->setText(QStringLiteral("$ ") + twoDecimals(total));
  emit totalChanged(total);
}

QCoro::Task<std::optional<double>> DesgloseDialog::ask(platform::Prompter& prompter, int screenWidth) {
  // The counts live in the dialog's body; the total is read when "Aplicar" closes it.
  auto total = std::make_shared<double>(0.0);
  platform::Dialog dialog;
  dialog.title = QStringLiteral("Desglose de efectivo");
  dialog.buttons = {QStringLiteral("Cancelar"), QStringLiteral("Aplicar")};
  dialog.dismissible = true;
  dialog.body = [total, screenWidth]() -> QWidget* {
    auto* body = new DesgloseDialog();
    body->setFixedWidth(std::min(380, screenWidth * 9 / 10));
    QObject::connect(body, &DesgloseDialog::totalChanged, body, [total](double value) { *total = value; });
    return body;
  };
  const int chosen = co_await prompter.ask(std::move(dialog));
  if (chosen != 1) co_return std::nullopt;
  co_return *total;
}

}  // namespace pos
