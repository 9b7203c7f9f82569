#include "till/clientes_form_state.h"

#include "till/feedback.h"
#include "till/start_data.h"

#include "backend/auth_storage.h"
#include "db/app_database.h"
#include "db/session_till.h"
#include "platform/log.h"
#include "platform/service_locator.h"

#include <QLineEdit>

namespace till {

void ClientesFormState::initState(db::AppDatabase* database) {
  const backend::Json session = backend::AuthStorage::getUserData().value_or(backend::Json::object());
  empresaId = StartData::text(session, "ciadefault");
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
    const QString empresa = StartData::sessionFrom(session).empresa;
    const QString login = StartData::text(session, "usr_id");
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
