/*
 * Shows a list of companies as tappable cards and reports the index of the one tapped. ask() wraps
 * the sheet in a prompter dialog; a tap emits chosen(), which closes the enclosing dialog with
 * that index, and ask() turns the result into an optional. The index is the position in the list
 * passed in, so callers must look it up in that same order.
 */
#include "ui/empresa_sheet.h"

#include "platform/icons.h"
#include "platform/prompter.h"
#include "ui/my_text.h"
#include "ui/theme_data.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

namespace {

const QColor kCurrentGreen(0x2E, 0x7D, 0x32);

// The radius is half the fixed 40-pixel side, which makes the square a circle.
QLabel* badge(const QString& name, const ThemeData& theme, QWidget* parent) {
  auto* label = new QLabel(EmpresaSheet::badgeText(name), parent);
  label->setAlignment(Qt::AlignCenter);
  label->setFixedSize(40, 40);
  label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 20px; font-weight: 700;")
                           .arg(theme.colorScheme.primary.name(), theme.colorScheme.onPrimary.name()));
  return label;
}

// The whole card is one button with labels laid out inside it. The button has no text of its own,
// so the accessible name carries the company's name and, for the current one, the "Actual" mark.
QPushButton* card(const EmpresaSheet::Entry& empresa, bool current, int index, const ThemeData& theme, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QStringLiteral("empresaCard%1").arg(index));
  button->setAccessibleName(current ? empresa.nombre + QStringLiteral(" (Actual)") : empresa.nombre);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  QColor hover = theme.colorScheme.primary;
  // 24 of 255 leaves a faint tint of about 9 %; HexArgb below is needed to keep that alpha in the
  // style sheet.
  hover.setAlpha(24);
  button->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; padding: 0; }"
                                       "QPushButton:hover { background: %1; }")
                            .arg(hover.name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(button);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(12);
  row->addWidget(badge(empresa.nombre, theme, button));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* title = new QHBoxLayout();
  title->setSpacing(6);
  title->addWidget(MyText::titleSmall(empresa.nombre, 600, {.maxLines = 1, .overflow = TextOverflow::ellipsis}),
                   1);
  if (current) {
    auto* mark = new QLabel(button);
    mark->setPixmap(platform::Icons::pixmap(platform::Icons::CheckCircle, 16, kCurrentGreen));
    title->addWidget(mark);
    title->addWidget(MyText::labelMedium(QStringLiteral("Actual"), 600, {.color = kCurrentGreen}));
  }
  texts->addLayout(title);
  texts->addWidget(MyText::bodySmall(empresa.ruc + QStringLiteral(" • ") + empresa.direccion,
                                         {.muted = true, .maxLines = 1, .overflow = TextOverflow::ellipsis}));
  // Attaching the nested layouts makes their labels children of the button, so this has to precede
  // the size hint and the findChildren() loop below.
  row->addLayout(texts, 1);
  // A push button derives its size from its own text and icon, not from a layout inside it;
  // without this minimum the row would be cut off.
  button->setMinimumHeight(row->sizeHint().height());
  // The card's labels let the tap through to the button.
  for (QWidget* child : button->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  return button;
}

}  // namespace

QString EmpresaSheet::badgeText(const QString& name) {
  // "acme" gives "A"; an empty name gives "?".
  return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

EmpresaSheet::EmpresaSheet(const std::vector<Entry>& empresas, const QString& currentId, const ThemeData& theme,
                           QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("empresaSheet"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Returns before any card or connection exists, so an empty sheet never emits chosen().
  if (empresas.empty()) {
    auto* none = MyText::bodyMedium(QStringLiteral("No hay empresas disponibles"), {.textAlign = Qt::AlignCenter});
    none->setObjectName(QStringLiteral("empresaSheetEmpty"));
    outer->addWidget(none);
    return;
  }
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setMinimumWidth(360);
  auto* list = new QWidget(scroll);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (int i = 0; i < static_cast<int>(empresas.size()); ++i) {
    // Dividers go between cards only: three companies get two.
    if (i > 0) {
      auto* divider = new QFrame(list);
      divider->setFrameShape(QFrame::HLine);
      divider->setStyleSheet(QStringLiteral("color: %1;").arg(theme.dividerColor.name()));
      column->addWidget(divider);
    }
    // An empty currentId marks no card, even if an entry's id is empty as well.
    QPushButton* button = card(empresas[i], !currentId.isEmpty() && empresas[i].id == currentId, i, theme, list);
    // `i` is captured by value, so each card keeps its own index after the loop moves on.
    connect(button, &QPushButton::clicked, this, [this, i] { emit chosen(i); });
    column->addWidget(button);
  }
  column->addStretch(1);
  scroll->setWidget(list);
  // Allows 64 pixels per card up to 360: three companies ask for 192, six would need 384 and are
  // capped, and the rest scrolls.
  scroll->setMinimumHeight(std::min(360, 64 * static_cast<int>(empresas.size())));
  outer->addWidget(scroll);
  // Inside the selector's dialog, a tap closes it with the card's index.
  connect(this, &EmpresaSheet::chosen, this, [this](int index) {
    // Outside a dialog the cast gives null and the signal alone reports the choice.
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(index);
  });
}

QCoro::Task<std::optional<int>> EmpresaSheet::ask(platform::Prompter& prompter, std::vector<Entry> empresas,
                                                  QString currentId, const ThemeData& theme) {
  platform::Dialog dialog;
  dialog.dismissible = true;
  // Taken before the list is moved into the lambda, which leaves `empresas` unspecified.
  const int count = static_cast<int>(empresas.size());
  // The lambda owns copies of the list, id and theme, so building the body does not depend on the
  // caller's `theme` reference outliving the wait.
  dialog.body = [empresas = std::move(empresas), currentId, theme]() -> QWidget* {
    return new EmpresaSheet(empresas, currentId, theme);
  };
  auto asking = prompter.ask(std::move(dialog));
  const int index = co_await std::move(asking);
  // Index 0 is a real choice, the first card; a negative result or one past the list counts as
  // none.
  if (index < 0 || index >= count) co_return std::nullopt;
  co_return index;
}

}  // namespace ui
