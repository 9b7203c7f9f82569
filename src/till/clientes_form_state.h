#pragma once

#include "backend/json_text.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

class QLineEdit;

namespace db {
class AppDatabase;
}

namespace till {

// The state of the new-customer form "Nuevo Cliente" that the checkout opens:
// the session's company, the field texts, the three choices with their
// option lists, and the cashier's till, salesperson and till price type that
// the saved customer carries.
class ClientesFormState : public QObject {
  Q_OBJECT
 public:
  // One option: "codigo" (the value chosen), "descripcion" (the text shown)
  // and, for identification types, "validar" and "largo".
  using Option = std::map<QString, QString>;

  QString empresaId;
  QString idt;
  QString razonSocial;
  QString nombreComercial;
  QString direccion;
  QString direccion2;
  QString telefono;
  QString email;
  std::optional<QString> selectedTipoiden;
  std::optional<QString> selectedTipo;
  std::optional<QString> selectedSubtipo;
  std::optional<QString> selectedTipoidenDescripcion;
  std::optional<QString> selectedTipoDescripcion;
  std::optional<QString> selectedSubtipoDescripcion;
  std::vector<Option> tipoidenOptions;
  std::vector<Option> tipoClienteOptions;
  std::vector<Option> subtipoClienteOptions;
  std::optional<QString> vendedorUsuario;
  std::optional<QString> tipoPrecioCaja;
  QString cajaUsuario;
  bool isSaving = false;
  std::optional<QString> idtError;

  // Takes the company from the session, then loads the option lists and the
  // cashier's till values from `database` (the service locator's when none).
  void initState(db::AppDatabase* database = nullptr);

  // Every row of the three tables of the company, in table order, whatever
  // its state. A failed read ends the load and keeps what was filled.
  void loadDropdowns(db::AppDatabase& database);
  // The cashier's till ("001" without a user row), salesperson and the till's price type.
  void loadCajaYVendedor(db::AppDatabase& database);

  // The length the chosen identification type requires, or none.
  std::optional<int> requiredIdtLength() const;

  // The field messages of the form: each key one of "idt", "tipoiden",
  // "razonSocial", "tipo", "subtipo", "email"; empty when the form validates.
  std::map<QString, QString> validationErrors() const;

  // The save: validates; refuses an identification the company already has
  // (`idtError`); otherwise the new customer map ("estado" "P", no customer
  // code yet) that the checkout writes to `clientes`. None when refused.
  std::optional<backend::Json> guardarCliente(db::AppDatabase& database);

  // Keeps a field's text in upper case as it is typed, with the cursor where it was.
  static void keepUpperCase(QLineEdit* field);

 signals:
  void changed();
};

}  // namespace till
