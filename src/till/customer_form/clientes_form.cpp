/*
 * Builds the new-customer page and carries its data from the controls to a result map. Typed texts
 * flow one way into _state, while a picked option goes through choose, which records code and
 * description and then calls rebuild. rebuild copies the state back into the dropdowns, the save
 * button and the error labels. guardar validates, runs the save against the database and hands the
 * customer to close, which pops the page. The constructor creates the widgets before it connects
 * the state's changed signal, because rebuild uses them without null checks.
 */
#include "till/customer_form/clientes_form.h"

#include "till/feedback.h"
#include "till/page_style.h"

#include "db/app_database.h"
#include "platform/icons.h"
#include "platform/log.h"
#include "platform/navigator.h"
#include "platform/notices.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"
#include "ui/my_button.h"
#include "ui/my_text.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantMap>

namespace till {

namespace {

// These keys name a control's widgets, index _errorLabels and select the branch in choose. A
// message from validationErrors reaches its label only when both use the same key.
const QString kIdt = QStringLiteral("idt");
const QString kTipoiden = QStringLiteral("tipoiden");
const QString kRazonSocial = QStringLiteral("razonSocial");
const QString kEmail = QStringLiteral("email");
const QString kTipo = QStringLiteral("tipo");
const QString kSubtipo = QStringLiteral("subtipo");

// A missing key gives an empty string, so an incomplete option shows as blank instead of failing.
QString optionText(const ClientesFormState::Option& option, const char* key) {
  auto it = option.find(QString::fromLatin1(key));
  return it == option.end() ? QString() : it->second;
}

// The page result: texts stay texts, numbers become doubles, none stays a null value.
QVariantMap toVariantMap(const backend::Json& customer) {
  // An integer 7 becomes 7.0, so readers of the result must not expect an integer type. Booleans,
  // arrays and objects are neither string nor number and therefore end as null values, but their
  // keys stay in the map.
  QVariantMap map;
  for (const auto& [key, value] : customer.items()) {
    const QString name = QString::fromStdString(key);
    if (value.is_string()) {
      map.insert(name, QString::fromStdString(value.get<std::string>()));
    } else if (value.is_number()) {
      map.insert(name, value.get<double>());
    } else {
      map.insert(name, QVariant());
    }
  }
  return map;
}

}  // namespace

ClientesForm::ClientesForm(db::AppDatabase* database, QWidget* parent) : QWidget(parent), _database(database) {
  setObjectName(QStringLiteral("clientesForm"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  fillPage(this, theme);
  // A database passed by the caller wins over the locator's. Both can be missing; _database then
  // stays null and guardar reports it when the user saves.
  if (!_database) _database = platform::ServiceLocator::instance().tryFind<db::AppDatabase>();
  // The state is loaded before its changed signal is connected, so what happens here is not seen
  // by rebuild until the call at the end of the constructor.
  _state.initState(_database);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("clientesFormBar"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(8, 8, 8, 8);
  auto* back = new QToolButton(bar);
  back->setObjectName(QStringLiteral("clientesFormBack"));
  back->setAccessibleName(QStringLiteral("Atrás"));
  back->setToolTip(QStringLiteral("Atrás"));
  back->setIcon(platform::Icons::icon(platform::Icons::ArrowBack, 22, theme.colorScheme.onSurface));
  back->setAutoRaise(true);
  connect(back, &QToolButton::clicked, this, [this] { close(QVariant()); });
  barLayout->addWidget(back);
  auto* title = ui::MyText::titleMedium(QStringLiteral("Nuevo Cliente"), 700);
  title->setObjectName(QStringLiteral("clientesFormTitle"));
  barLayout->addWidget(title, 1);
  outer->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("clientesFormScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll, 1);
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("clientesFormContent"));
  content->setAutoFillBackground(false);
  // The width limit sits on the inner widget, not on the holder: the scroll area resizes the
  // holder to its viewport, and the form inside it stops growing at 720 pixels.
  content->setMaximumWidth(720);
  auto* holder = new QWidget(scroll);
  holder->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(holder);
  centre->setContentsMargins(0, 0, 0, 0);
  centre->addWidget(content, 0, Qt::AlignTop);
  scroll->setWidget(holder);

  // This layout must exist before addField is called with content, since addField appends to a
  // parent's vertical layout when it finds one. The order of the calls below is thus the order on
  // the page.
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(4);

  // Puts two boxes side by side with equal stretch. Top alignment keeps the two controls level
  // when an error message makes just one of the boxes taller.
  auto pair = [&](QWidget* left, QWidget* right) {
    auto* row = new QWidget(content);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(12);
    rowLayout->addWidget(left, 1, Qt::AlignTop);
    rowLayout->addWidget(right, 1, Qt::AlignTop);
    column->addWidget(row);
  };
  // The box has no layout yet, so addField gives it one of its own and the caption, field and
  // error line stay together in one half of the row.
  auto* idtBox = new QWidget(content);
  _idt = addField(kIdt, QStringLiteral("Identificación"), idtBox);
  auto* typeBox = new QWidget(content);
  _tipoiden = addDropdown(kTipoiden, QStringLiteral("Tipo identificación"), typeBox);
  pair(idtBox, typeBox);

  QLineEdit* razonSocial = addField(kRazonSocial, QStringLiteral("Nombre/Razón social"), content);
  QLineEdit* nombreComercial = addField(QStringLiteral("nombreComercial"), QStringLiteral("Nombre Comercial"), content);
  QLineEdit* direccion = addField(QStringLiteral("direccion"), QStringLiteral("Dirección"), content);
  QLineEdit* direccion2 = addField(QStringLiteral("direccion2"), QStringLiteral("Dirección 2"), content);
  QLineEdit* telefono = addField(QStringLiteral("telefono"), QStringLiteral("Teléfono"), content);
  QLineEdit* email = addField(kEmail, QStringLiteral("Email"), content);
  email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  telefono->setInputMethodHints(Qt::ImhDialableCharactersOnly);

  auto* tipoBox = new QWidget(content);
  _tipo = addDropdown(kTipo, QStringLiteral("Tipo Cliente"), tipoBox);
  auto* subtipoBox = new QWidget(content);
  _subtipo = addDropdown(kSubtipo, QStringLiteral("Subtipo"), subtipoBox);
  pair(tipoBox, subtipoBox);
  column->addSpacing(16);

  auto* buttonContent = new QWidget();
  auto* buttonLayout = new QHBoxLayout(buttonContent);
  buttonLayout->setContentsMargins(0, 0, 0, 0);
  _saveText = ui::MyText::labelLarge(QStringLiteral("Guardar"), {.color = theme.colorScheme.onPrimary});
  buttonLayout->addWidget(_saveText, 0, Qt::AlignCenter);
  _saveProgress = new QProgressBar(buttonContent);
  _saveProgress->setObjectName(QStringLiteral("guardarProgress"));
  _saveProgress->setAccessibleName(QStringLiteral("Guardando"));
  // Equal minimum and maximum make the bar a busy indicator without a percentage, as the save
  // reports no progress.
  _saveProgress->setRange(0, 0);
  _saveProgress->setTextVisible(false);
  _saveProgress->setFixedSize(48, 6);
  _saveProgress->hide();
  buttonLayout->addWidget(_saveProgress, 0, Qt::AlignCenter);
  _save = new ui::MyButton(theme.colorScheme.primary, buttonContent, [this] { guardar(); },
                           QMargins(32, 14, 32, 14), 4, 2);
  _save->setObjectName(QStringLiteral("guardarButton"));
  platform::keepClearOfNotices(_save);
  _save->setAccessibleName(QStringLiteral("Guardar"));
  _save->setMinimumWidth(160);
  column->addWidget(_save, 0, Qt::AlignHCenter);
  column->addStretch(1);

  // The field texts follow into the state; the two names keep to capitals as they are typed.
  ClientesFormState::keepUpperCase(razonSocial);
  ClientesFormState::keepUpperCase(nombreComercial);
  // The pointer to member lets one lambda serve all the text fields. The assignment emits nothing,
  // so typing does not trigger a rebuild, and rebuild never writes these texts back, which leaves
  // the cursor alone.
  auto follow = [this](QLineEdit* field, QString ClientesFormState::*member) {
    connect(field, &QLineEdit::textChanged, this, [this, member](const QString& text) { _state.*member = text; });
  };
  follow(_idt, &ClientesFormState::idt);
  follow(razonSocial, &ClientesFormState::razonSocial);
  follow(nombreComercial, &ClientesFormState::nombreComercial);
  follow(direccion, &ClientesFormState::direccion);
  follow(direccion2, &ClientesFormState::direccion2);
  follow(telefono, &ClientesFormState::telefono);
  follow(email, &ClientesFormState::email);
  // From here on a change announced by the state redraws the page. Connected any earlier, rebuild
  // could run while _save or a dropdown is still null.
  connect(&_state, &ClientesFormState::changed, this, &ClientesForm::rebuild);
  // The first call fills the dropdowns with the loaded options and sets the idle look of the
  // button.
  rebuild();
}

// The label starts hidden and takes no room until showErrors fills it, but the 8 pixels after it
// are always there as the gap to the next field. Each key may be used once, as a second label
// would replace the first in the map.
void ClientesForm::addErrorLabel(const QString& key, QVBoxLayout* layout, QWidget* parent) {
  auto* error = new QLabel(parent);
  error->setObjectName(key + QStringLiteral("Error"));
  error->setStyleSheet(QStringLiteral("color: %1;").arg(ui::AppTheme::shoppingTheme().colorScheme.error.name()));
  error->setWordWrap(true);
  error->hide();
  layout->addWidget(error);
  layout->addSpacing(8);
  _errorLabels[key] = error;
}

QLineEdit* ClientesForm::addField(const QString& key, const QString& label, QWidget* parent) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  // Reuses the parent's vertical layout if it has one, which stacks several fields in the same
  // parent. Otherwise it creates one without margins, so that the field lines up with its
  // neighbours.
  auto* layout = qobject_cast<QVBoxLayout*>(parent->layout());
  if (!layout) {
    layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  auto* caption = ui::MyText::labelMedium(label, 600, {.muted = true});
  layout->addWidget(caption);
  auto* field = new QLineEdit(parent);
  field->setObjectName(key + QStringLiteral("Field"));
  field->setAccessibleName(label);
  field->setMinimumHeight(44);
  field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 4px; "
                                      "padding: 4px 8px; } QLineEdit:disabled { color: %4; }")
                           .arg(theme.cardColor.name(), theme.colorScheme.onSurface.name(), theme.dividerColor.name(),
                                theme.colorScheme.onSurfaceVariant.name()));
  layout->addWidget(field);
  addErrorLabel(key, layout, parent);
  return field;
}

// Unlike addField, this always installs a new layout, so the parent must not have one yet; a Qt
// widget does not accept a second layout. The box stays empty until rebuild calls fillDropdown.
QComboBox* ClientesForm::addDropdown(const QString& key, const QString& label, QWidget* parent) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  auto* layout = new QVBoxLayout(parent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ui::MyText::labelMedium(label, 600, {.muted = true}));
  auto* box = new QComboBox(parent);
  box->setObjectName(key + QStringLiteral("Combo"));
  box->setAccessibleName(label);
  box->setMinimumHeight(44);
  // Long descriptions are cut with an ellipsis instead of widening the row.
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box->setMinimumContentsLength(8);
  box->view()->setTextElideMode(Qt::ElideRight);
  box->setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 4px; "
                                    "padding: 4px 8px; } QComboBox::drop-down { border: none; width: 32px; }")
                         .arg(theme.cardColor.name(), theme.colorScheme.onSurface.name(), theme.dividerColor.name()));
  // The arrow sits over the styled box, which draws none of its own.
  auto* arrowRow = new QHBoxLayout(box);
  arrowRow->setContentsMargins(0, 0, 8, 0);
  arrowRow->addStretch(1);
  auto* arrow = new QLabel(box);
  arrow->setPixmap(platform::Icons::pixmap(platform::Icons::ChevronDown, 20, theme.colorScheme.onSurfaceVariant));
  // The arrow lies on top of the combo box, so it must let mouse presses through or a click on it
  // would not open the list.
  arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  arrowRow->addWidget(arrow);
  layout->addWidget(box);
  addErrorLabel(key, layout, parent);
  // activated fires for a choice by the user and not for changes made in code, so refilling the
  // box in rebuild does not come back here. The key is captured by value because the lambda
  // outlives this call.
  connect(box, &QComboBox::activated, this, [this, box, key](int index) {
    if (index >= 0) choose(key, box->itemData(index).toString());
  });
  return box;
}

// Shows the description and stores the code as item data, so a choice is matched by code even if
// two options read the same. The list is rebuilt from scratch on each call.
void ClientesForm::fillDropdown(QComboBox* box, const std::vector<ClientesFormState::Option>& options,
                                const std::optional<QString>& chosen) {
  // Clearing and refilling moves the current index several times; blocked signals keep those steps
  // from reaching listeners.
  const QSignalBlocker blocker(box);
  box->clear();
  for (const ClientesFormState::Option& option : options) {
    box->addItem(optionText(option, "descripcion"), optionText(option, "codigo"));
    box->setItemData(box->count() - 1, optionText(option, "descripcion"), Qt::ToolTipRole);
  }
  // findData gives -1 for a code that is not in the list, which selects nothing, just like no
  // choice at all. Without this line the box would keep the first item, which Qt selects when
  // items are added to an empty box.
  box->setCurrentIndex(chosen ? box->findData(*chosen) : -1);
  box->setToolTip(box->currentIndex() >= 0 ? box->currentText() : QString());
}

// Starts with the identification type as the default target, so any key other than "tipo" or
// "subtipo" writes there. A code found in no option is still stored, with an empty description.
// The first option with the code wins.
void ClientesForm::choose(const QString& key, const QString& codigo) {
  const std::vector<ClientesFormState::Option>* options = &_state.tipoidenOptions;
  std::optional<QString>* code = &_state.selectedTipoiden;
  std::optional<QString>* description = &_state.selectedTipoidenDescripcion;
  if (key == kTipo) {
    options = &_state.tipoClienteOptions;
    code = &_state.selectedTipo;
    description = &_state.selectedTipoDescripcion;
  } else if (key == kSubtipo) {
    options = &_state.subtipoClienteOptions;
    code = &_state.selectedSubtipo;
    description = &_state.selectedSubtipoDescripcion;
  }
  *code = codigo;
  *description = QString();
  for (const ClientesFormState::Option& option : *options) {
    if (optionText(option, "codigo") == codigo) {
      *description = optionText(option, "descripcion");
      break;
    }
  }
  // Redraws here because the plain assignments above emit no signal. The messages in _errors stay
  // as they were, since only guardar replaces them.
  rebuild();
}

// Order matters here: refuse a second run, validate, mark as saving, save, clear the mark, redraw,
// close. A validation failure returns before isSaving is set, so the button stays usable.
void ClientesForm::guardar() {
  if (_state.isSaving) return;
  _errors = _state.validationErrors();
  if (!_errors.empty()) {
    showErrors();
    return;
  }
  _state.isSaving = true;
  // Drops the duplicate or database message of an earlier try; otherwise showErrors would go on
  // showing it over the identification field.
  _state.idtError.reset();
  rebuild();
  std::optional<backend::Json> customer;
  try {
    // The throw uses the same path as a failing query. With no database the label reads "No se
    // pudo verificar la identificación: no hay base de datos".
    if (!_database) throw std::runtime_error("no hay base de datos");
    customer = _state.guardarCliente(*_database);
  } catch (const std::exception& e) {
    // The duplicate check could not run: the cashier sees why and may try again.
    platform::logLine(QStringLiteral("ClientesForm._guardarCliente error: ") + errorText(e));
    _state.idtError = QStringLiteral("No se pudo verificar la identificación: ") + errorText(e);
  }
  // Reached after success and failure alike. If it stayed true, the button would remain disabled
  // and each later call would return at the top.
  _state.isSaving = false;
  // An empty customer means the save was refused or threw. The page stays open with the typed
  // texts, and the rebuild shows idtError if one was set.
  if (!customer) {
    rebuild();
    return;
  }
  rebuild();
  close(toVariantMap(*customer));
}

// Pops only when this form is the page on top, so a late or repeated call cannot close another
// page. Without a navigator it does nothing. The name hides QWidget::close inside this class.
void ClientesForm::close(const QVariant& result) {
  auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>();
  if (navigator && navigator->canPop() && navigator->currentPage() == this) navigator->pop(result);
}

void ClientesForm::showErrors() {
  // Goes through all labels, not just the failed ones, so that a message disappears once its error
  // is gone.
  for (const auto& [key, label] : _errorLabels) {
    std::optional<QString> message;
    if (auto it = _errors.find(key); it != _errors.end()) message = it->second;
    // idtError takes the place of a validation message for the same field, as both share one
    // label.
    if (key == kIdt && _state.idtError) message = _state.idtError;
    label->setText(message.value_or(QString()));
    label->setAccessibleName(message.value_or(QString()));
    label->setVisible(message.has_value());
  }
}

// Safe to repeat, as it derives everything from _state and _errors and changes neither. While
// isSaving is true the identification field and the button are disabled, and the busy bar takes
// the place of the button's text.
void ClientesForm::rebuild() {
  fillDropdown(_tipoiden, _state.tipoidenOptions, _state.selectedTipoiden);
  fillDropdown(_tipo, _state.tipoClienteOptions, _state.selectedTipo);
  fillDropdown(_subtipo, _state.subtipoClienteOptions, _state.selectedSubtipo);
  _idt->setEnabled(!_state.isSaving);
  _save->setEnabled(!_state.isSaving);
  _saveText->setVisible(!_state.isSaving);
  _saveProgress->setVisible(_state.isSaving);
  showErrors();
}

}  // namespace till
