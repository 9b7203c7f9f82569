/*
 * Builds the widget for one order line and passes what the user does in it to the controllers. The
 * constructor lays out the fixed parts and leaves empty layouts for prices, totals and quantity;
 * `refresh` empties and refills those from the line, and leaves the discount fields alone so that
 * typing is not disturbed. Typed text takes another path: `takeEdits` connects each field to
 * `hand`, which offers the text to a screen controller method and undoes a refused edit. The
 * quantity goes through a dialog awaited by a coroutine, which may end after the card is gone.
 */
#include "orders/order_line_card.h"

#include "orders/money_text.h"
#include "orders/order_screen_controller.h"
#include "orders/screen_parts.h"
#include "orders/status_colors.h"

#include "backend/sync/money_text.h"
#include "platform/prompter.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"
#include "ui/my_container.h"
#include "ui/my_text.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace orders {

namespace {

QToolButton* roundButton(platform::IconGlyph glyph, const QString& name, const QString& objectName,
                         const QColor& color) {
  QToolButton* button = iconButton(glyph, name, objectName, Qt::white, 16);
  button->setFixedSize(30, 30);
  button->setAutoRaise(false);
  // The radius of 15 is half the fixed side of 30, which makes the button a circle; change the two
  // together.
  button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 15px; }"
                                       " QToolButton:disabled { background: %2; }")
                            .arg(color.name(), statusColors::grey().name()));
  return button;
}

}  // namespace

// The editing state of one discount field, shared by its two signal handlers and the card's
// `_typed` list. `field` turns null when the widget is destroyed, so a late call can tell that
// there is nothing left to read.
struct OrderLineCard::TypedField {
  QPointer<QLineEdit> field;
  QString taken;  // the text the line holds
  std::function<OrderScreenController::FieldText(const QString& text, bool finished)> take;
  // The text taken before the edit under way began: an edit begins with the
  // first change after the field was last finished, and a refusal goes back
  // to it. Every change is handed to the line, so the line may hold a part
  // of what is typed ("1" of "1,000.5") that was never meant on its own.
  std::optional<QString> before;
};

// The text in the field at this moment counts as already taken by the line, so the field must have
// its first text before it comes here. Both connections use the field as context and end with it.
void OrderLineCard::takeEdits(QLineEdit* field,
                              std::function<OrderScreenController::FieldText(const QString&, bool)> take) {
  auto typed = std::make_shared<TypedField>(TypedField{field, field->text(), std::move(take), std::nullopt});
  _typed.push_back(typed);
  // textChanged, not textEdited: text set through the accessibility interface counts as typed.
  connect(field, &QLineEdit::textChanged, field, [typed] { hand(*typed, false); });
  // Fires on Enter and when the field loses the focus; it closes the edit and hands over a text
  // that was still waiting as unfinished.
  connect(field, &QLineEdit::editingFinished, field, [typed] { hand(*typed, true); });
}

// Runs one step of an edit. Say the line holds "5" and the user types "50" and then "500": the
// first change stores "5" in `before` and, once accepted, "50" in `taken`. If "500" is refused,
// "5" is handed to the line again and put in the field, not "50". An outcome that is neither taken
// nor refused leaves `taken` as it is, and the text waits for a later call.
bool OrderLineCard::hand(TypedField& typed, bool finished) {
  QLineEdit* field = typed.field;
  if (!field) return true;
  const QString text = field->text();
  if (!typed.before) {
    // No edit is under way and nothing differs. This also stops the call that `setText` below sets
    // off through textChanged.
    if (text == typed.taken) return true;
    typed.before = typed.taken;
  }
  // A text typed back to what the line already holds is not handed over a second time.
  auto outcome = text == typed.taken ? OrderScreenController::FieldText::taken : typed.take(text, finished);
  if (outcome == OrderScreenController::FieldText::refused) {
    // Back to the text before the edit, on the line and in the field. It was
    // taken once; should the line refuse it now, the field shows what the
    // line holds.
    const QString before = *typed.before;
    // When the line still holds the earlier text there is nothing to hand back. When it refuses
    // that text now, `taken` stays at the last accepted one, and that is what the field gets.
    if (before == typed.taken || typed.take(before, true) == OrderScreenController::FieldText::taken) {
      typed.taken = before;
    }
  } else if (outcome == OrderScreenController::FieldText::taken) {
    typed.taken = text;
  }
  // Must come before `setText`: the change signal re-enters this method, which has to find no edit
  // under way to return at its first comparison. If `before` were still set, the finished edit
  // would seem to go on.
  if (finished || outcome == OrderScreenController::FieldText::refused) typed.before.reset();
  if (outcome != OrderScreenController::FieldText::refused) return true;
  field->setText(typed.taken);
  return false;
}

bool OrderLineCard::finishEdits() {
  bool taken = true;
  // `hand` stands left of `&&` so that it runs for every field, even after one was refused.
  for (const auto& typed : _typed) taken = hand(*typed, true) && taken;
  return taken;
}

QString OrderLineCard::quantityText(double cantidad) {
  // Uses as many digits as are needed to read back the same double. The default of six would show
  // 1234.567 as 1234.57, and confirming the dialog untouched would then submit a different
  // quantity.
  return QString::number(cantidad, 'g', QLocale::FloatingPointShortest);
}

QString OrderLineCard::priceText(const OrderLine& line) {
  // The amount is price times quantity before discount and tax, so it can differ from the line
  // total that `refresh` shows.
  return QStringLiteral("Precio: $") + backend::fixedText(line.precio, 2) + QStringLiteral(" x ") +
         decimalText(line.cantidad) + QStringLiteral(" = $") + backend::fixedText(line.precio * line.cantidad, 2);
}

// `line` is moved into `_line` first, so the body must use the member: the parameter is empty by
// then. The order and the screen controller are kept as references and have to outlive the card.
OrderLineCard::OrderLineCard(OrderController::LinePtr line, OrderController& order, OrderScreenController& screen,
                             OrderLayout layout, bool permission, int index, QWidget* parent)
    : QWidget(parent), _line(std::move(line)), _order(order), _screen(screen), _layout(layout), _permission(permission) {
  setObjectName(QStringLiteral("ordersLine%1").arg(index));
  setAccessibleName(_line->product().descripcion);
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  const bool wide = layout != OrderLayout::narrow;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 8, 0, 8);
  row->setSpacing(12);

  const int side = layout == OrderLayout::narrow ? 48 : layout == OrderLayout::widePortrait ? 64 : 60;
  row->addWidget(ui::productPicture(_line->product().imagenBlob, _line->product().producto, side, side, 6, plainPictureLook(0.6)), 0,
                 Qt::AlignTop);

  auto* info = new QVBoxLayout();
  info->setSpacing(4);
  auto* name = ui::MyText::titleSmall(_line->product().descripcion, 700,
                                      {.maxLines = wide ? 3 : 2, .overflow = ui::TextOverflow::ellipsis});
  name->setWordWrap(true);
  info->addWidget(name);
  _prices = new QVBoxLayout();
  _prices->setSpacing(2);
  info->addLayout(_prices);
  // The permission is read once, here. Without it no field is made, `_typed` stays empty and
  // `finishEdits` returns true; when the permission changes, the order screen makes new cards.
  if (_permission) {
    QBoxLayout* fields = layout == OrderLayout::widePortrait ? static_cast<QBoxLayout*>(new QHBoxLayout())
                                                             : static_cast<QBoxLayout*>(new QVBoxLayout());
    fields->setSpacing(8);
    QLineEdit* manual = numberField(QStringLiteral("Descuento %"), QStringLiteral("%"),
                                    QStringLiteral("ordersManualDiscount%1").arg(index), _line->descuentoManual(), fields);
    QLineEdit* bonus = numberField(QStringLiteral("Bonificación"), QStringLiteral("uds"),
                                   QStringLiteral("ordersBonus%1").arg(index), _line->bonificacion(), fields);
    info->addLayout(fields);
    takeEdits(manual, [this](const QString& text, bool finished) {
      return _screen.procesarDescuentoManual(text, _line, finished);
    });
    takeEdits(bonus, [this](const QString& text, bool finished) {
      return _screen.procesarBonificacion(text, _line, finished);
    });
  }
  _discountTotal = new QVBoxLayout();
  info->addLayout(_discountTotal);
  row->addLayout(info, 1);

  auto* quantity = new QVBoxLayout();
  quantity->setSpacing(6);
  auto* controls = new QHBoxLayout();
  controls->setSpacing(6);
  QToolButton* minus = roundButton(platform::Icons::Minus, QStringLiteral("Quitar uno"),
                                   QStringLiteral("ordersLineMinus%1").arg(index), statusColors::red());
  QToolButton* plus = roundButton(platform::Icons::Plus, QStringLiteral("Agregar uno"),
                                  QStringLiteral("ordersLinePlus%1").arg(index), statusColors::green());
  auto* boxContent = new QWidget();
  _quantityBox = new QHBoxLayout(boxContent);
  _quantityBox->setContentsMargins(0, 0, 0, 0);
  _quantityBox->setSpacing(4);
  auto* box = new ui::MyContainer(boxContent, {.padding = QMargins(8, 4, 8, 4),
                                               .color = theme.colorScheme.surface,
                                               .borderRadiusAll = 4,
                                               .bordered = true,
                                               .borderColor = theme.dividerColor,
                                               .onTap = [this] { editarCantidad(); }});
  box->setObjectName(QStringLiteral("ordersLineQuantity%1").arg(index));
  box->setAccessibleName(QStringLiteral("Editar Cantidad"));
  controls->addWidget(minus);
  controls->addWidget(box);
  controls->addWidget(plus);
  quantity->addLayout(controls);
  _total = new QVBoxLayout();
  quantity->addLayout(_total);
  QToolButton* remove = iconButton(platform::Icons::Delete, QStringLiteral("Eliminar producto"),
                                   QStringLiteral("ordersLineDelete%1").arg(index), statusColors::red());
  quantity->addWidget(remove, 0, Qt::AlignRight);
  row->addLayout(quantity);

  // The three buttons only tell the controllers. The card redraws when `refresh` is called from
  // outside, not from these handlers.
  connect(minus, &QToolButton::clicked, this, [this] { _screen.dec(_line); });
  connect(plus, &QToolButton::clicked, this, [this] { _screen.inc(_line); });
  connect(remove, &QToolButton::clicked, this, [this] { _order.removeProductFromOrder(_line->product()); });
  // Comes last because it fills the four layouts made above.
  refresh();
}

// Makes a labelled field with its unit and adds it to `into`. A value of 0 leaves the field empty,
// so the placeholder-free box reads as "none". The text is set before `takeEdits` connects the
// signals; otherwise the first filling would pass for an edit.
QLineEdit* OrderLineCard::numberField(const QString& label, const QString& suffix, const QString& objectName,
                                      double value, QLayout* into) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  auto* column = new QVBoxLayout();
  column->setSpacing(2);
  column->addWidget(ui::MyText::bodySmall(label, {.muted = true}));
  auto* row = new QHBoxLayout();
  row->setSpacing(4);
  auto* field = new QLineEdit();
  field->setObjectName(objectName);
  field->setAccessibleName(label);
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field->setMaximumWidth(110);
  field->setText(value > 0 ? decimalText(value) : QString());  // exactly what the line holds
  field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
                                      " padding: 2px 6px; }")
                           .arg(theme.colorScheme.surface.name(), theme.colorScheme.onSurface.name(),
                                theme.dividerColor.name()));
  row->addWidget(field);
  row->addWidget(ui::MyText::bodySmall(suffix, {.muted = true}));
  row->addStretch(1);
  column->addLayout(row);
  into->addItem(column);
  return field;
}

// Each of the four layouts is emptied before it is filled, so repeated calls do not pile up
// labels. The discount fields are not touched, which lets this run while one of them is in use.
void OrderLineCard::refresh() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  const OrderLine& line = *_line;
  const Product& product = line.product();

  clearLayout(_prices);
  auto* priceRow = new QHBoxLayout();
  auto* left = new QVBoxLayout();
  left->setSpacing(1);
  left->addWidget(ui::MyText::bodySmall(priceText(line)));
  if (line.precio != product.precio) {
    left->addWidget(ui::MyText::bodySmall(QStringLiteral("Precio especial aplicado (Original: $") +
                                              backend::fixedText(product.precio, 2) + QLatin1Char(')'),
                                          {.color = statusColors::green()}));
  }
  priceRow->addLayout(left, 1);
  auto* right = new QVBoxLayout();
  right->setSpacing(1);
  if (line.porcentajeDescuento > 0) {
    right->addWidget(ui::MyText::bodySmall(
                         QStringLiteral("Dscto: ") + backend::fixedText(line.porcentajeDescuento, 1) + QLatin1Char('%'),
                         {.color = statusColors::red(), .textAlign = Qt::AlignRight}),
                     0, Qt::AlignRight);
  }
  // Names the list discount when another one is in force. With 5 on the list and 8 in force both
  // labels appear; with 0 in force only this one does; with nothing on the list it is left out.
  if (line.porcentajeDescuento != product.descto && product.descto > 0) {
    right->addWidget(ui::MyText::bodySmall(QStringLiteral("Dscto especial (Orig: ") +
                                               backend::fixedText(product.descto, 1) + QStringLiteral("%)"),
                                           {.color = statusColors::orange(), .textAlign = Qt::AlignRight}),
                     0, Qt::AlignRight);
  }
  priceRow->addLayout(right);
  _prices->addLayout(priceRow);

  clearLayout(_discountTotal);
  if (_permission && (line.bonificacion() > 0 || line.descuentoManual() > 0)) {
    // The percentage the line's amounts take: never past 100 %.
    _discountTotal->addWidget(ui::MyText::bodySmall(
        QStringLiteral("Descuento total: ") + backend::fixedText(line.combinedPercentage(), 1) + QLatin1Char('%'),
        {.color = statusColors::blue(), .fontWeight = 600}));
  }

  clearLayout(_quantityBox);
  // The box shows whole units only: 2.5 appears as 2, while the price text and the dialog keep the
  // fraction.
  _quantityBox->addWidget(ui::MyText::bodyMedium(QString::number(static_cast<qint64>(std::trunc(line.cantidad))),
                                                 {.fontWeight = 700}));
  _quantityBox->addWidget(iconLabel(platform::Icons::Edit, 12, theme.colorScheme.onSurfaceVariant));

  clearLayout(_total);
  _total->addWidget(ui::MyText::bodyMedium(QStringLiteral("$") + backend::fixedText(line.total(), 2),
                                           {.color = theme.colorScheme.primary, .fontWeight = 700}),
                    0, Qt::AlignRight);
}

// `text` works both ways: it gives the field its first value and receives each change, so the
// caller can read the result without touching the widget, even after the dialog is destroyed.
QWidget* OrderLineCard::quantityBody(const QString& descripcion, std::shared_ptr<QString> text) {
  auto* body = new QWidget();
  body->setObjectName(QStringLiteral("ordersQuantityDialog"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(ui::MyText::bodyMedium(QStringLiteral("Producto: ") + descripcion));
  column->addWidget(ui::MyText::bodySmall(QStringLiteral("Cantidad"), {.muted = true}));
  auto* field = new QLineEdit(*text);
  field->setObjectName(QStringLiteral("ordersQuantityField"));
  field->setAccessibleName(QStringLiteral("Cantidad"));
  field->setPlaceholderText(QStringLiteral("Ingrese la cantidad deseada"));
  field->setToolTip(QStringLiteral("Ingrese la cantidad deseada"));
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field->selectAll();
  column->addWidget(field);
  column->addWidget(ui::MyText::bodySmall(QStringLiteral("Ingrese la cantidad deseada"), {.xMuted = true}));
  QObject::connect(field, &QLineEdit::textChanged, [text](const QString& typed) { *text = typed; });
  QObject::connect(field, &QLineEdit::returnPressed, field, [field] {
    // 1 is the position of "Actualizar" in the dialog's button list and the answer
    // `editarCantidad` tests for; the three must stay in step.
    if (auto* shown = qobject_cast<QDialog*>(field->window())) shown->done(1);
  });
  // Put off to the event loop because the body has no window yet while it is being built. With the
  // field as context, the call is dropped if the field goes first.
  QMetaObject::invokeMethod(field, [field] { field->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
  return body;
}

// While the dialog is open the order screen may replace its cards, so this one can be destroyed
// before the answer comes. What is needed afterwards is therefore copied into locals, and no
// member may be used after the first `co_await`.
QCoro::Task<void> OrderLineCard::editarCantidad() {
  auto* prompter = platform::ServiceLocator::instance().tryFind<platform::Prompter>();
  if (!prompter) co_return;
  auto text = std::make_shared<QString>(quantityText(_line->cantidad));
  platform::Dialog dialog;
  dialog.title = QStringLiteral("Editar Cantidad");
  dialog.buttons = {QStringLiteral("Cancelar"), QStringLiteral("Actualizar")};
  dialog.body = [text, name = _line->product().descripcion]() -> QWidget* { return quantityBody(name, text); };
  OrderScreenController* screen = &_screen;
  // The screen controller can go away too, if the user leaves the screen; the guard turns null
  // then and the answer is dropped.
  QPointer<OrderScreenController> screenGuard(screen);
  OrderController::LinePtr line = _line;
  auto asking = prompter->ask(std::move(dialog));
  const int answer = co_await std::move(asking);
  // Any answer but 1 leaves the quantity as it was, whatever was typed.
  if (answer != 1 || !screenGuard) co_return;
  auto changing = screen->procesarCambioCantidad(*text, line);
  co_await std::move(changing);
}

}  // namespace orders
