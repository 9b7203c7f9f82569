#include "till/clientes_form_state.h"

#include "till/feedback.h"
#include "backend/start_data.h"

#include "backend/auth_storage.h"
#include "db/app_database.h"
#include "db/session_till.h"
#include "platform/log.h"
#include "platform/service_locator.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace till {

void ClientesFormState::initState(db::AppDatabase* database) {
  const backend::Json session = backend::AuthStorage::getUserData().value_or(backend::Json::object());
  empresaId = backend::StartData::text(session, "ciadefault");
  if (!database) database = platform::ServiceLocator::instance().tryFind<db::AppDatabase>();
  if (!database) {
    platform::logLine(QStringLiteral("ClientesForm: no hay base de datos"));
    return;
  }
  loadDropdowns(*database);
  loadCajaYVendedor(*database);
}

void ClientesFormState::loadDropdowns(db::AppDatabase& database) {
  try {
    const db::TipoidenTable& types = database.tipoiden();
    tipoidenOptions.clear();
    for (const auto& row : database.select(types).where(types.empresaId.eq(empresaId)).get()) {
      tipoidenOptions.push_back({{QStringLiteral("codigo"), row.codigo},
                                 {QStringLiteral("descripcion"), row.descripcion},
                                 {QStringLiteral("validar"), row.validar},
                                 {QStringLiteral("largo"), QString::number(row.largo)}});
    }
    const db::TiposClientesTable& kinds = database.tiposClientes();
    tipoClienteOptions.clear();
    for (const auto& row : database.select(kinds).where(kinds.empresaId.eq(empresaId)).get()) {
      tipoClienteOptions.push_back({{QStringLiteral("codigo"), row.tipo}, {QStringLiteral("descripcion"), row.descripcion}});
    }
    const db::SubtiposClientesTable& subkinds = database.subtiposClientes();
    subtipoClienteOptions.clear();
    for (const auto& row : database.select(subkinds).where(subkinds.empresaId.eq(empresaId)).get()) {
      subtipoClienteOptions.push_back(
          {{QStringLiteral("codigo"), row.subtipo}, {QStringLiteral("descripcion"), row.descripcion}});
    }
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("ClientesForm._loadDropdowns error: ") + errorText(e));
    return;
  }
  emit changed();
}

void ClientesFormState::loadCajaYVendedor(db::AppDatabase& database) {
  try {
    const backend::Json session = backend::AuthStorage::getUserData().value_or(backend::Json::object());
    const QString empresa = backend::StartData::sessionFrom(session).empresa;
    const QString login = backend::StartData::text(session, "usr_id");
    const db::UsuariosTable& users = database.usuarios();
    const auto user = database.select(users).where(users.login.eq(login)).getSingleOrNull();
    cajaUsuario = user ? user->caja : QString::fromLatin1(db::SessionTill::kDefaultTill);
    vendedorUsuario = user ? std::optional<QString>(user->vendedor) : std::nullopt;
    const db::CajasTable& tills = database.cajas();
    const auto till = database.select(tills).where(tills.empresaId.eq(empresa) && tills.caja.eq(cajaUsuario)).getSingleOrNull();
    tipoPrecioCaja = till ? std::optional<QString>(till->tipoPrecio) : std::nullopt;
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("ClientesForm._loadCajaYVendedor error: ") + errorText(e));
    return;
  }
  emit changed();
}

std::optional<int> ClientesFormState::requiredIdtLength() const {
  if (!selectedTipoiden) return std::nullopt;
  for (const Option& option : tipoidenOptions) {
    if (option.at(QStringLiteral("codigo")) != *selectedTipoiden) continue;
    if (option.at(QStringLiteral("validar")) != QLatin1String("S")) return std::nullopt;
    bool ok = false;
    const int length = option.at(QStringLiteral("largo")).toInt(&ok);
    if (ok && length > 0) return length;
    return std::nullopt;
  }
  return std::nullopt;
}

std::map<QString, QString> ClientesFormState::validationErrors() const {
  const QString required = QStringLiteral("Campo requerido");
  std::map<QString, QString> errors;
  const QString id = idt.trimmed();
  if (id.isEmpty()) {
    errors[QStringLiteral("idt")] = required;
  } else if (const std::optional<int> length = requiredIdtLength(); length && id.size() != *length) {
    errors[QStringLiteral("idt")] = QStringLiteral("La identificación debe tener %1 caracteres").arg(*length);
  }
  if (!selectedTipoiden) errors[QStringLiteral("tipoiden")] = required;
  if (razonSocial.trimmed().isEmpty()) errors[QStringLiteral("razonSocial")] = required;
  if (!selectedTipo) errors[QStringLiteral("tipo")] = required;
  if (!selectedSubtipo) errors[QStringLiteral("subtipo")] = required;
  // ASCII word characters only (no Unicode properties): accented letters are refused.
  static const QRegularExpression emailFormat(
      QRegularExpression::anchoredPattern(QStringLiteral("[\\w.-]+@([\\w-]+\\.)+[\\w-]{2,4}")));
  if (!email.isEmpty() && !emailFormat.match(email).hasMatch()) {
    errors[QStringLiteral("email")] = QStringLiteral("Ingrese un email válido");
  }
  return errors;
}

std::optional<backend::Json> ClientesFormState::guardarCliente(db::AppDatabase& database) {
  if (!validationErrors().empty()) return std::nullopt;
  const QString id = idt.trimmed();
  const db::ClientesTable& customers = database.clientes();
  const auto existing =
      database.select(customers).where(customers.empresaId.eq(empresaId) && customers.idt.eq(id)).limit(1).get();
  if (!existing.empty()) {
    idtError = QStringLiteral("Ya existe un cliente con esta identificación");
    emit changed();
    return std::nullopt;
  }
  idtError.reset();
  auto text = [](const QString& value) { return value.toStdString(); };
  backend::Json customer{{"empresaId", text(empresaId)},
                         {"idt", text(id)},
                         {"tipoiden", text(selectedTipoiden.value_or(QString()))},
                         {"cliente", ""},
                         {"nombreRazonsocial", text(razonSocial.trimmed().toUpper())},
                         {"nombreComercial", text(nombreComercial.trimmed().toUpper())},
                         {"direccion", text(direccion)},
                         {"direccion2", text(direccion2)},
                         {"telefono", text(telefono)},
                         {"email", text(email)},
                         {"tipo", text(selectedTipo.value_or(QString()))},
                         {"subtipo", text(selectedSubtipo.value_or(QString()))},
                         {"vendedor", text(vendedorUsuario.value_or(QString()))},
                         {"tipoPrecio", tipoPrecioCaja ? backend::Json(text(*tipoPrecioCaja)) : backend::Json()},
                         {"consumo", 0.0},
                         {"cupo", 0.0},
                         {"estado", "P"}};
  return customer;
}

void ClientesFormState::keepUpperCase(QLineEdit* field) {
  QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    const int cursor = field->cursorPosition();
    field->setText(upper);
    field->setCursorPosition(std::min(cursor, static_cast<int>(upper.size())));
  });
}

}  // namespace till
