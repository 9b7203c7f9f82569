#include "backend/start_data.h"

#include "backend/auth_storage.h"
#include "db/app_database.h"
#include "db/document_sequence.h"
#include "db/field_ops.h"
#include "db/pin_digest.h"

#include <stdexcept>

namespace backend {

namespace {

const Json* valueAt(const Json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return nullptr;
  return &*it;
}

// A whole number, a real (its whole part) or a decimal text; anything else,
// and a number beyond 64 bits, gives 0 (no picture).
qint64 integerOf(const Json* value) {
  if (!value) return 0;
  try {
    if (value->is_number_integer()) return db::integerFromJson(*value, QStringLiteral("archivo"));
    if (value->is_number_float()) return db::readInteger(db::SqlValue(value->get<double>()));
  } catch (const db::ReadError&) {
    return 0;
  }
  if (value->is_string()) {
    bool ok = false;
    const qint64 number = QString::fromStdString(value->get<std::string>()).trimmed().toLongLong(&ok);
    return ok ? number : 0;
  }
  return 0;
}

}  // namespace

StartData::Session StartData::currentSession() {
  return sessionFrom(AuthStorage::getUserData().value_or(Json::object()));
}

StartData::Session StartData::sessionFrom(const Json& map) {
  Session session;
  session.empresa = valueAt(map, "ciadefault") ? text(map, "ciadefault") : QStringLiteral("000");
  session.nombres = text(map, "usr_nombre");
  session.apellidos = text(map, "usr_apellido");
  session.archivo = integerOf(valueAt(map, "archivo"));
  return session;
}

bool StartData::refused(const Json& answer) {
  const Json* success = valueAt(answer, "success");
  return success && success->is_boolean() && !success->get<bool>();
}

bool StartData::hasTill(const Json& answer) { return !text(answer, "pvtcodigo").trimmed().isEmpty(); }

QString StartData::text(const Json& answer, const char* key) {
  const Json* value = valueAt(answer, key);
  return value ? jsonText(*value) : QString();
}

QString StartData::secuencialOf(const Json& answer) {
  const Json* value = valueAt(answer, "nodocmto");
  return db::DocumentSequence::fromStartData(value ? *value : Json());
}

double StartData::amountOf(const Json& answer, const char* key) {
  const Json* value = valueAt(answer, key);
  if (!value) return 0.0;
  if (value->is_number()) return value->get<double>();
  throw std::invalid_argument(std::string("\"") + key + "\" no es un número: " + jsonText(*value).toStdString());
}

db::CajasCompanion StartData::tillRow(const QString& empresa, const Json& answer, const QDateTime& now) {
  db::CajasCompanion row;
  row.empresaId = empresa;
  row.caja = text(answer, "pvtcodigo");
  row.descripcion = text(answer, "pvtdescrip");
  row.mensaje = text(answer, "mensaje");
  row.serie = text(answer, "serie");
  row.tipotrx = text(answer, "tipotrx");
  row.trxdescrip = text(answer, "trxdescrip");
  row.secuencial = secuencialOf(answer);
  row.bodega = text(answer, "bodega");
  row.impuesto = text(answer, "codimpto");
  row.impdescrip = text(answer, "impdescrip");
  row.porcentajeIva = amountOf(answer, "impporcentaje");
  row.recargo = text(answer, "recargo");
  row.recargodescrip = text(answer, "recargodescrip");
  row.porcentajeRecargo = amountOf(answer, "recporcentaje");
  row.valormaxcf = amountOf(answer, "maxVlrCF");
  row.tipoPrecio = text(answer, "tipoprecio");
  row.moneda = text(answer, "moneda");
  row.estado = QStringLiteral("A");
  row.updatedAt = now;
  return row;
}

db::UsuariosCompanion StartData::newUserRow(const QString& login, const Session& session, const Json& answer,
                                            const QDateTime& now, const QString& phone) {
  db::UsuariosCompanion row = userUpdate(session, answer, now);
  row.login = login;
  row.pin = QString::fromLatin1(db::PinDigest::kPlaceholder);
  row.telefono = phone;
  return row;
}

db::UsuariosCompanion StartData::userUpdate(const Session& session, const Json& answer, const QDateTime& now) {
  db::UsuariosCompanion row;
  row.nombres = session.nombres;
  row.apellidos = session.apellidos;
  row.vendedor = text(answer, "vendedor");
  row.caja = text(answer, "pvtcodigo");
  row.supervisor = text(answer, "supervisor");
  row.empresaId = session.empresa;
  row.archivoImagen = session.archivo;
  row.updatedAt = now;
  return row;
}

void StartData::writeUser(db::AppDatabase& database, const QString& login, const Session& session, const Json& answer,
                          const QDateTime& now, const QString& phone) {
  const db::UsuariosTable& users = database.usuarios();
  const auto existing = database.select(users).where(users.login.eq(login)).getSingleOrNull();
  if (!existing) {
    database.upsert(users, newUserRow(login, session, answer, now, phone));
  } else {
    database.update(users, users.login.eq(login), userUpdate(session, answer, now));
  }
}

void StartData::writeTill(db::AppDatabase& database, const QString& empresa, const Json& answer, const QDateTime& now) {
  database.upsert(database.cajas(), tillRow(empresa, answer, now));
}

bool StartData::hasTillRow(db::AppDatabase& database, const QString& empresa, const QString& caja) {
  try {
    const db::CajasTable& cajas = database.cajas();
    return database.select(cajas).where(cajas.empresaId.eq(empresa) && cajas.caja.eq(caja)).getSingleOrNull().has_value();
  } catch (const std::exception&) {
    return false;
  }
}

bool StartData::hasUserRow(db::AppDatabase& database, const QString& login, const QString& empresa,
                           const QString& caja) {
  try {
    const db::UsuariosTable& users = database.usuarios();
    return database.select(users)
        .where(users.login.eq(login) && users.empresaId.eq(empresa) && users.caja.eq(caja))
        .getSingleOrNull()
        .has_value();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace backend
