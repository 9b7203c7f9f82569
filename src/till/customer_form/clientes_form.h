#pragma once

#include "till/clientes_form_state.h"

#include <QWidget>

#include <map>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QVBoxLayout;

namespace ui {
class MyButton;
class MyText;
}  // namespace ui

namespace till {

// The "Nuevo Cliente" page: identification and its type, names, addresses,
// telephone, e-mail, customer type and subtype, and "Guardar". A save that
// passes the checks and the duplicate check closes the page with the new
// customer map as its result; the back control closes it with nothing.
class ClientesForm : public QWidget {
  Q_OBJECT
 public:
  // Loads the lists from `database` (the service locator's when none).
  explicit ClientesForm(db::AppDatabase* database = nullptr, QWidget* parent = nullptr);

  ClientesFormState& state() { return _state; }

  // Runs the save as the "Guardar" button does.
  void guardar();

 private:
  QLineEdit* addField(const QString& key, const QString& label, QWidget* parent);
  // The message line under a field, shown when the field is refused.
  void addErrorLabel(const QString& key, QVBoxLayout* layout, QWidget* parent);
  QComboBox* addDropdown(const QString& key, const QString& label, QWidget* parent);
  void fillDropdown(QComboBox* box, const std::vector<ClientesFormState::Option>& options,
                    const std::optional<QString>& chosen);
  void choose(const QString& key, const QString& codigo);
  void rebuild();
  void showErrors();
  void close(const QVariant& result);

  db::AppDatabase* _database = nullptr;
  ClientesFormState _state;
  std::map<QString, QString> _errors;
  std::map<QString, QLabel*> _errorLabels;
  QLineEdit* _idt = nullptr;
  QComboBox* _tipoiden = nullptr;
  QComboBox* _tipo = nullptr;
  QComboBox* _subtipo = nullptr;
  ui::MyButton* _save = nullptr;
  ui::MyText* _saveText = nullptr;
  QProgressBar* _saveProgress = nullptr;
};

}  // namespace till
