/*
 * Builds the notes sheet and the delivery-point list, and opens the sheets as dialogs that a
 * coroutine awaits. What the user enters leaves a sheet before its dialog ends: the notes travel
 * by a signal into a holder read afterwards, while a tapped point goes straight into the order.
 * The point list keeps references to the order and the flow and redraws itself when the order
 * reports a change, except while disabled. One widget serves both the sheet and the wide-window
 * section; its compact flag decides the sizes and whether a tap closes the dialog. With no
 * registered Prompter, neither sheet opens.
 */
#include "orders/order_sheets.h"

#include "orders/order_controller.h"
#include "orders/products_flow_controller.h"
#include "orders/screen_parts.h"
#include "orders/status_colors.h"

#include "platform/prompter.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"
#include "ui/my_card.h"
#include "ui/my_container.h"
#include "ui/my_text.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace orders {

namespace {

// Writes the colour for a style sheet. The alpha goes in as a fraction but comes out on the 0 to
// 255 scale of the other channels, so 0.1 is written as about 26.
QString rgba(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// The small grey bar at the top of a sheet.
QWidget* dragHandle() {
  auto* handle = new QWidget();
  handle->setFixedSize(40, 4);
  handle->setAttribute(Qt::WA_StyledBackground, true);
  handle->setStyleSheet(QStringLiteral("background: #BDBDBD; border-radius: 2px;"));
  return handle;
}

// Closes the dialog around `widget` with `result`.
void closeSheet(QWidget* widget, int result) {
  // The dialog is found as the top-level window of the widget. A widget standing in a window that
  // is not a QDialog closes nothing.
  if (auto* dialog = qobject_cast<QDialog*>(widget->window())) dialog->done(result);
}

// The title takes the stretch, which pushes `trailing` to the right edge. The row's layout makes
// the header the parent of what it holds; a null `trailing` leaves the place empty.
QWidget* sheetHeader(platform::IconGlyph glyph, const QString& title, QWidget* trailing) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  auto* header = new QWidget();
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(iconLabel(glyph, 20, theme.colorScheme.primary));
  row->addWidget(ui::MyText::titleMedium(title, 700), 1);
  if (trailing) row->addWidget(trailing);
  return header;
}

QWidget* chosenBox(const QString& etiqueta) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  auto* box = new QWidget();
  box->setObjectName(QStringLiteral("ordersChosenPoint"));
  box->setAttribute(Qt::WA_StyledBackground, true);
  // The rule is bound to the object name, so the tint and the rounded corners stay on the box and
  // are not inherited by the icon and the text inside.
  box->setStyleSheet(QStringLiteral("#ordersChosenPoint { background: %1; border-radius: 6px; }")
                         .arg(rgba(theme.colorScheme.primary, 0.1)));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(10, 8, 10, 8);
  row->addWidget(iconLabel(platform::Icons::CheckCircle, 18, theme.colorScheme.primary));
  auto* text = ui::MyText::bodyMedium(etiqueta + QStringLiteral(" seleccionado"),
                                      {.color = theme.colorScheme.primary, .fontWeight = 600});
  text->setWordWrap(true);
  row->addWidget(text, 1);
  box->setAccessibleName(text->fullText());
  return box;
}

}  // namespace

NotesSheet::NotesSheet(const QString& notas, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ordersNotesSheet"));
  setMinimumWidth(360);
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(dragHandle(), 0, Qt::AlignHCenter);
  QPushButton* save =
      styledButton(QStringLiteral("Guardar"), QStringLiteral("ordersNotesSave"),
                   QStringLiteral("QPushButton { color: %1; font-weight: bold; border: none; padding: 4px 8px; }")
                       .arg(theme.colorScheme.primary.name()));
  save->setFlat(true);
  column->addWidget(sheetHeader(platform::Icons::Note, QStringLiteral("Notas de la orden"), save));
  _field = new QPlainTextEdit(this);
  _field->setObjectName(QStringLiteral("ordersNotesField"));
  _field->setPlaceholderText(QStringLiteral("Agregar notas o comentarios para la orden..."));
  _field->setAccessibleName(QStringLiteral("Notas de la orden"));
  _field->setPlainText(notas);
  // Tab leaves the field instead of typing a tab character, so "Guardar" can be reached from the
  // keyboard.
  _field->setTabChangesFocus(true);
  const int lineHeight = _field->fontMetrics().lineSpacing();
  // Four text lines plus 16 pixels for the frame and margins: with a line spacing of 18 the field
  // is 88 high. Longer notes scroll inside it.
  _field->setFixedHeight(lineHeight * 4 + 16);
  column->addWidget(_field);
  // The text must be sent before the dialog is closed: showNotasModal looks for it once the dialog
  // has answered, and would find none if the order were reversed.
  connect(save, &QPushButton::clicked, this, [this] {
    emit saved(_field->toPlainText());
    closeSheet(this, 0);
  });
}

// `order` and `flow` are kept by reference and must outlive the widget. The first rebuild is
// called by hand because the signal only reports later changes.
DeliveryPoints::DeliveryPoints(OrderController& order, ProductsFlowController& flow, bool compact, QWidget* parent)
    : QWidget(parent), _order(order), _flow(flow), _compact(compact) {
  setObjectName(compact ? QStringLiteral("ordersDeliverySection") : QStringLiteral("ordersDeliverySheet"));
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(8);
  connect(&_order, &OrderController::changed, this, &DeliveryPoints::rebuild);
  rebuild();
}

// Qt also sends EnabledChange when an ancestor is enabled or disabled, so closing the whole screen
// reaches this widget. The list is redrawn only if a change was skipped meanwhile.
void DeliveryPoints::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange && isEnabled() && _behind) rebuild();
}

void DeliveryPoints::rebuild() {
  // Disabled (the order screen closed after a save), it keeps showing what
  // it showed and catches up with the order when it is enabled again.
  _behind = !isEnabled();
  if (_behind) return;
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  // The content is made anew each time, so the old rows have to go first or they would stay above
  // the new ones.
  clearLayout(_column);
  QPushButton* load = actionButton(QStringLiteral("Cargar direcciones"), QStringLiteral("ordersLoadAddresses"),
                                   theme.colorScheme.primary);
  load->setIcon(platform::Icons::icon(platform::Icons::Refresh, 16, Qt::white));
  load->setMinimumHeight(34);
  // The customer is looked up at the click, not when the button is built, so a later choice is
  // respected. With no customer selected the click does nothing.
  connect(load, &QPushButton::clicked, this, [this] {
    if (const auto& cliente = _flow.clienteSeleccionado()) _order.cargarDirecciones(cliente->idt);
  });
  _column->addWidget(load);

  const std::vector<DeliveryPoint> alternatives = _order.direccionesAlternativas();
  const std::optional<DeliveryPoint>& selected = _order.direccionSeleccionada();
  if (alternatives.empty()) {
    auto* none = new QWidget();
    auto* noneColumn = new QVBoxLayout(none);
    noneColumn->setContentsMargins(0, 8, 0, 8);
    if (!_compact) noneColumn->addWidget(iconLabel(platform::Icons::LocationOff, 44, statusColors::grey()), 0, Qt::AlignHCenter);
    auto* text = ui::MyText::bodyMedium(QStringLiteral("No hay puntos de entrega alternativas"),
                                        {.color = statusColors::grey(), .textAlign = Qt::AlignCenter});
    text->setObjectName(QStringLiteral("ordersNoDeliveryPoints"));
    noneColumn->addWidget(text);
    _column->addWidget(none);
  } else {
    auto* list = new QWidget();
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(_compact ? 2 : 6);
    for (int i = 0; i < static_cast<int>(alternatives.size()); ++i) {
      // A copy, because the tap handler below keeps the point long after this local list is gone.
      const DeliveryPoint point = alternatives[i];
      // Points are matched by `etiqueta` alone, so two points with the same label would both be
      // marked as chosen.
      const bool isChosen = selected && selected->etiqueta == point.etiqueta;
      auto* content = new QWidget();
      auto* row = new QHBoxLayout(content);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(8);
      auto* texts = new QVBoxLayout();
      texts->setSpacing(1);
      texts->addWidget(_compact ? ui::MyText::bodyMedium(point.etiqueta, {.fontWeight = 600})
                                : ui::MyText::titleSmall(point.etiqueta, 600));
      auto* address = ui::MyText::bodySmall(point.direccion, {.muted = true, .maxLines = 2, .overflow = ui::TextOverflow::ellipsis});
      address->setWordWrap(true);
      texts->addWidget(address);
      row->addLayout(texts, 1);
      row->addWidget(iconLabel(isChosen ? platform::Icons::CheckCircle : platform::Icons::Circle, 18,
                               isChosen ? theme.colorScheme.primary : statusColors::grey()));
      QColor fill = isChosen ? theme.colorScheme.primary : QColor(Qt::transparent);
      // Only the chosen card gets this alpha. Qt::transparent is black with alpha 0, so raising
      // its alpha too would lay a grey veil over the other cards.
      if (isChosen) fill.setAlphaF(0.1);
      auto* card = new ui::MyContainer(content, {.padding = _compact ? QMargins(8, 6, 8, 6) : QMargins(12, 10, 12, 10),
                                                 .color = fill,
                                                 .borderRadiusAll = 6,
                                                 .bordered = !_compact,
                                                 .borderColor = theme.dividerColor,
                                                 .onTap = [this, point] {
                                                   // The order receives the choice before the sheet
                                                   // closes, so nothing has to be carried back in the
                                                   // dialog's answer. In the compact section there is
                                                   // no sheet to close, and the mark moves when the
                                                   // order reports the change.
                                                   _order.seleccionarDireccion(point);
                                                   if (!_compact) {
                                                     emit chosen();
                                                     closeSheet(this, 0);
                                                   }
                                                 }});
      card->setObjectName(QStringLiteral("ordersDeliveryPoint%1").arg(i));
      // The icon shows the choice only to the eye, so the accessible name says it in words.
      card->setAccessibleName(isChosen ? point.etiqueta + QStringLiteral(" (seleccionado)") : point.etiqueta);
      listColumn->addWidget(card);
    }
    // Takes up spare height, keeping a short list at the top instead of spreading its cards.
    listColumn->addStretch(1);
    QScrollArea* scroll = scrollOver(list);
    const int limit = _compact ? 150 : 400;
    scroll->setMaximumHeight(limit);
    // The area asks for the height of its list up to the limit. In the compact section a list of
    // 90 pixels gets at least 90, while one of 600 is held at 150 and scrolls.
    scroll->setMinimumHeight(std::min(limit, list->sizeHint().height()));
    _column->addWidget(scroll);
  }
  // A chosen point is shown even when the list is empty. With no choice, the note about the main
  // address appears only if there were points to choose from; otherwise the text for the empty
  // list stands alone.
  if (selected) {
    _column->addWidget(chosenBox(selected->etiqueta));
  } else if (!alternatives.empty()) {
    const QColor color = _compact ? theme.colorScheme.secondary : statusColors::grey();
    auto* main = ui::MyText::bodySmall(QStringLiteral("Se usará la dirección principal del cliente"),
                                       {.color = color, .textAlign = Qt::AlignCenter});
    main->setObjectName(QStringLiteral("ordersMainAddressNote"));
    _column->addWidget(main);
  }
}

QCoro::Task<void> showNotasModal(OrderController& order) {
  auto* prompter = platform::ServiceLocator::instance().tryFind<platform::Prompter>();
  // Shared between this coroutine and the signal handler, and empty until "Guardar" is pressed.
  if (!prompter) co_return;
  // The text the sheet had when "Guardar" was pressed.
  auto saved = std::make_shared<std::optional<QString>>();
  platform::Dialog dialog;
  dialog.dismissible = true;
  // The notes are copied when the dialog is prepared, so the sheet does not depend on the order
  // while it is open.
  dialog.body = [notas = order.notas(), saved]() -> QWidget* {
    auto* sheet = new NotesSheet(notas);
    QObject::connect(sheet, &NotesSheet::saved, [saved](const QString& text) { *saved = text; });
    return sheet;
  };
  // The order may be destroyed while the dialog is open; after the wait it is reached only through
  // this pointer, which is null by then.
  QPointer<OrderController> guard(&order);
  auto asking = prompter->ask(std::move(dialog));
  const int answer = co_await std::move(asking);
  // The answer alone is not enough, since 0 is also the value of QDialog::Rejected. The holder
  // proves that "Guardar" was pressed, and an emptied field still counts as a text to store.
  if (answer == 0 && *saved && guard) guard->setNotas(**saved);
}

QWidget* direccionesSheet(OrderController& order, ProductsFlowController& flow) {
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("ordersDeliveryPointsSheet"));
  sheet->setMinimumWidth(360);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(dragHandle(), 0, Qt::AlignHCenter);
  QToolButton* close = iconButton(platform::Icons::Close, QStringLiteral("Cerrar"), QStringLiteral("ordersSheetClose"),
                                  ui::AppTheme::shoppingManagerTheme().colorScheme.onSurface);
  // Closes with -1, where a tapped point closes with 0. The order is left as it was.
  QObject::connect(close, &QToolButton::clicked, sheet, [sheet] { closeSheet(sheet, -1); });
  column->addWidget(sheetHeader(platform::Icons::Location, QStringLiteral("Puntos de entrega"), close));
  column->addWidget(new DeliveryPoints(order, flow, false));
  return sheet;
}

QCoro::Task<void> showDireccionesModal(OrderController& order, ProductsFlowController& flow) {
  auto* prompter = platform::ServiceLocator::instance().tryFind<platform::Prompter>();
  if (!prompter) co_return;
  platform::Dialog dialog;
  dialog.dismissible = true;
  // The sheet works on the caller's own objects, so both must live until the dialog is gone.
  dialog.body = [&order, &flow]() -> QWidget* { return direccionesSheet(order, flow); };
  auto asking = prompter->ask(std::move(dialog));
  // The answer is dropped: a tapped point is already in the order, and closing the sheet changes
  // nothing.
  co_await std::move(asking);
}

// Passes no trailing widget to the header, since the section has nothing to close.
QWidget* direccionSection(OrderController& order, ProductsFlowController& flow) {
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(sheetHeader(platform::Icons::Location, QStringLiteral("Puntos de entrega"), nullptr));
  column->addWidget(new DeliveryPoints(order, flow, true));
  return new ui::MyCard(content, 12);
}

}  // namespace orders
