// The new-customer form's state: option lists, the cashier's till values,
// the identification length rule and the upper-cased name fields.
#include "till_fixture.h"

#include "backend/auth_storage.h"
#include "db/pin_digest.h"
#include "till/clientes_form_state.h"
#include "backend/start_data.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tilltest {
namespace {

using till::ClientesFormState;

class ClientesFormTest : public TillTest {
 protected:
  void addIdType(const char* empresa, const char* codigo, const char* validar, qint64 largo, const char* estado) {
    db::TipoidenCompanion row;
    row.empresaId = QString::fromLatin1(empresa);
    row.codigo = QString::fromLatin1(codigo);
    row.descripcion = QStringLiteral("Tipo ") + QString::fromLatin1(codigo);
    row.validar = QString::fromLatin1(validar);
    row.largo = largo;
    row.estado = QString::fromLatin1(estado);
    row.updatedAt = QDateTime::currentDateTime();
    database().upsert(database().tipoiden(), row);
  }
  void addTill(const char* caja, const char* tipoPrecio) {
    Json answer{{"pvtcodigo", caja}, {"tipoprecio", tipoPrecio}};
    backend::StartData::writeTill(database(), QStringLiteral("001"), answer, QDateTime::currentDateTime());
  }
};

TEST_F(ClientesFormTest, OptionListsHoldEveryRowOfTheCompany) {
  addIdType("001", "C", "S", 10, "A");
  addIdType("001", "P", "N", 0, "I");  // inactive rows are offered too
  addIdType("002", "R", "S", 13, "A");
  db::TiposClientesCompanion kind;
  kind.empresaId = QStringLiteral("001");
  kind.tipo = QStringLiteral("01");
  kind.descripcion = QStringLiteral("Final");
  kind.captura = QString();
  kind.estado = QStringLiteral("A");
  kind.updatedAt = QDateTime::currentDateTime();
  database().upsert(database().tiposClientes(), kind);

  backend::AuthStorage::setUserData(Json{{"ciadefault", "001"}});
  ClientesFormState state;
  state.initState(&database());
  EXPECT_EQ(state.empresaId, QStringLiteral("001"));
  ASSERT_EQ(state.tipoidenOptions.size(), 2u);
  EXPECT_EQ(state.tipoidenOptions[0].at(QStringLiteral("codigo")), QStringLiteral("C"));
  EXPECT_EQ(state.tipoidenOptions[0].at(QStringLiteral("largo")), QStringLiteral("10"));
  EXPECT_EQ(state.tipoidenOptions[1].at(QStringLiteral("codigo")), QStringLiteral("P"));
  ASSERT_EQ(state.tipoClienteOptions.size(), 1u);
  EXPECT_EQ(state.tipoClienteOptions[0].at(QStringLiteral("descripcion")), QStringLiteral("Final"));
  EXPECT_TRUE(state.subtipoClienteOptions.empty());

  // The identification length rule of the chosen type.
  state.selectedTipoiden = QStringLiteral("C");
  EXPECT_EQ(state.requiredIdtLength(), 10);
  state.selectedTipoiden = QStringLiteral("P");
  EXPECT_FALSE(state.requiredIdtLength().has_value());

  // No company in the session: nothing is offered.
  backend::AuthStorage::setUserData(Json::object());
  ClientesFormState none;
  none.initState(&database());
  EXPECT_TRUE(none.tipoidenOptions.empty());
  EXPECT_TRUE(none.tipoClienteOptions.empty());
}

TEST_F(ClientesFormTest, TillSalespersonAndPriceTypeOfTheCashier) {
  addTill("001", "03");
  addTill("005", "07");
  addUser("ana", "Ana", "Paz", "001", QString::fromLatin1(db::PinDigest::kPlaceholder));  // till "001"
  const struct {
    Json session;
    std::optional<QString> userTill;  // changes ana's till first when set
    const char* caja;
    std::optional<QString> vendedor;
    std::optional<QString> tipoPrecio;
  } cases[] = {
      {Json{{"ciadefault", "001"}, {"usr_id", "nadie"}}, std::nullopt, "001", std::nullopt, QStringLiteral("03")},
      {Json{{"ciadefault", "001"}, {"usr_id", "ana"}}, QStringLiteral(""), "", QString(), std::nullopt},
      {Json{{"ciadefault", "001"}, {"usr_id", "ana"}}, QStringLiteral("005"), "005", QString(), QStringLiteral("07")},
      {Json{{"ciadefault", "001"}, {"usr_id", "ana"}}, QStringLiteral("009"), "009", QString(), std::nullopt},
      {Json{{"usr_id", "ana"}}, QStringLiteral("005"), "005", QString(), std::nullopt},  // company "000"
  };
  for (const auto& c : cases) {
    if (c.userTill) {
      db::UsuariosCompanion change;
      change.caja = *c.userTill;
      database().update(database().usuarios(), database().usuarios().login.eq(QStringLiteral("ana")), change);
    }
    backend::AuthStorage::setUserData(c.session);
    ClientesFormState state;
    state.initState(&database());
    EXPECT_EQ(state.cajaUsuario, QString::fromLatin1(c.caja)) << c.session.dump();
    EXPECT_EQ(state.vendedorUsuario, c.vendedor) << c.session.dump();
    EXPECT_EQ(state.tipoPrecioCaja, c.tipoPrecio) << c.session.dump();
  }
}

TEST_F(ClientesFormTest, SaveValidatesRefusesDuplicatesAndBuildsTheCustomerMap) {
  addIdType("001", "C", "S", 10, "A");
  addTill("001", "03");
  backend::AuthStorage::setUserData(Json{{"ciadefault", "001"}, {"usr_id", "nadie"}});
  ClientesFormState state;
  state.initState(&database());

  using Errors = std::map<QString, QString>;
  const QString required = QStringLiteral("Campo requerido");
  EXPECT_EQ(state.validationErrors(), (Errors{{"idt", required}, {"tipoiden", required}, {"razonSocial", required},
                                              {"tipo", required}, {"subtipo", required}}));
  state.selectedTipoiden = QStringLiteral("C");
  state.selectedTipo = QStringLiteral("01");
  state.selectedSubtipo = QStringLiteral("02");
  state.razonSocial = QStringLiteral(" acme sa ");
  state.nombreComercial = QStringLiteral("acme");
  state.idt = QStringLiteral(" 12345 ");
  state.email = QStringLiteral("ventas@acme");
  EXPECT_EQ(state.validationErrors(),
            (Errors{{"idt", QStringLiteral("La identificación debe tener 10 caracteres")},
                    {"email", QStringLiteral("Ingrese un email válido")}}));
  EXPECT_FALSE(state.guardarCliente(database()).has_value());

  state.idt = QStringLiteral(" 0912345678 ");
  state.email = QStringLiteral("ventas@acme.ec\n");  // the address and nothing after it
  EXPECT_EQ(state.validationErrors(), (Errors{{"email", QStringLiteral("Ingrese un email válido")}}));
  state.email = QStringLiteral("ventas@acme.ec");
  const auto customer = state.guardarCliente(database());
  ASSERT_TRUE(customer.has_value());
  EXPECT_EQ(customer->at("idt"), "0912345678");
  EXPECT_EQ(customer->at("nombreRazonsocial"), "ACME SA");
  EXPECT_EQ(customer->at("nombreComercial"), "ACME");
  EXPECT_EQ(customer->at("vendedor"), "");
  EXPECT_EQ(customer->at("tipoPrecio"), "03");
  EXPECT_EQ(customer->at("empresaId"), "001");
  EXPECT_EQ(customer->at("cliente"), "");
  EXPECT_EQ(customer->at("estado"), "P");

  // The same identification again in the company: refused under the field.
  // (the checkout writes the map with the remaining columns)
  Json stored = *customer;
  stored.update(Json{{"impuesto", ""}, {"termino", ""}, {"consumo", 0.0}, {"cupo", 0.0}, {"ctamayorcliente", ""},
                     {"updatedAt", 0}});
  database().upsert(database().clientes(), db::Cliente::fromJson(stored).toCompanion());
  EXPECT_FALSE(state.guardarCliente(database()).has_value());
  EXPECT_EQ(state.idtError, QStringLiteral("Ya existe un cliente con esta identificación"));
}

TEST(ClientesFormFields, NameFieldsTurnUpperCaseWithTheCursorInPlace) {
  QLineEdit name;
  QLineEdit address;
  ClientesFormState::keepUpperCase(&name);
  QTest::keyClicks(&name, QStringLiteral("acme sa"));
  QTest::keyClicks(&address, QStringLiteral("av. quito"));
  EXPECT_EQ(name.text(), QStringLiteral("ACME SA"));
  EXPECT_EQ(address.text(), QStringLiteral("av. quito"));

  name.setCursorPosition(4);
  QTest::keyClicks(&name, QStringLiteral("x"));
  EXPECT_EQ(name.text(), QStringLiteral("ACMEX SA"));
  EXPECT_EQ(name.cursorPosition(), 5);
}

}  // namespace
}  // namespace tilltest
