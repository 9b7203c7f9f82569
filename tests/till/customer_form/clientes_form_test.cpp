// The "Nuevo Cliente" page: filled and saved it closes with the new customer
// map; refused entries keep it open with the message under the field.
#include "till/till_fixture.h"

#include "backend/auth_storage.h"
#include "till/customer_form/clientes_form.h"
#include "till/customer_form/customer_form_pages.h"
#include "till/till_pages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace tilltest {
namespace {

using till::ClientesForm;

class CustomerFormTest : public TillTest {
 protected:
  void SetUp() override {
    TillTest::SetUp();
    const QDateTime now = QDateTime::currentDateTime();
    db::TipoidenCompanion cedula;
    cedula.empresaId = QStringLiteral("001");
    cedula.codigo = QStringLiteral("C");
    cedula.descripcion = QStringLiteral("Cédula");
    cedula.validar = QStringLiteral("S");
    // With checking switched on by validar, this length makes a nine-digit identification fail
    // with the message that names 10 characters.
    cedula.largo = 10;
    cedula.estado = QStringLiteral("A");
    cedula.updatedAt = now;
    database().upsert(database().tipoiden(), cedula);
    db::TiposClientesCompanion kind;
    kind.empresaId = QStringLiteral("001");
    kind.tipo = QStringLiteral("01");
    kind.descripcion = QStringLiteral("Consumidor final");
    kind.captura = QString();
    kind.estado = QStringLiteral("A");
    kind.updatedAt = now;
    database().upsert(database().tiposClientes(), kind);
    db::SubtiposClientesCompanion subkind;
    subkind.empresaId = QStringLiteral("001");
    subkind.subtipo = QStringLiteral("02");
    subkind.descripcion = QStringLiteral("Minorista");
    subkind.estado = QStringLiteral("A");
    subkind.updatedAt = now;
    database().upsert(database().subtiposClientes(), subkind);
    // Must name the company of the rows above, since the form works on the session's company.
    backend::AuthStorage::setUserData(Json{{"ciadefault", "001"}});
    // Gives the form a page to return to, so closing it leaves a depth of 1.
    navigator->push(new QWidget(), QStringLiteral("checkout"));
  }

  // Opens the page as the checkout does: by its registered name.
  ClientesForm* open() {
    till::registerTillPages(*navigator);
    // The cast gives null if the name is registered for another kind of page, and the tests stop
    // on that.
    auto* form = qobject_cast<ClientesForm*>(navigator->createPage(QString::fromLatin1(till::kClientesFormPage)));
    if (!form) return nullptr;
    // The push yields a task that finishes when the page closes, so it is stored here and not
    // awaited; waiting now would block before the form is filled.
    _result.emplace(navigator->push(form, QString::fromLatin1(till::kClientesFormPage)));
    form->resize(1280, 720);
    return form;
  }
  template <class T>
  static T* child(QWidget* form, const char* name) {
    return form->findChild<T*>(QString::fromLatin1(name));
  }
  // Chooses by code and not by the visible text. A failed ASSERT leaves only this helper, so the
  // calling test goes on.
  static void pick(QWidget* form, const char* combo, const QString& codigo) {
    auto* box = child<QComboBox>(form, combo);
    ASSERT_TRUE(box);
    const int index = box->findData(codigo);
    ASSERT_GE(index, 0) << combo;
    box->setCurrentIndex(index);
    // setCurrentIndex does not send activated, so it is sent here as a user's choice would do.
    emit box->activated(index);
  }
  static void type(QWidget* form, const char* field, const QString& text) {
    auto* edit = child<QLineEdit>(form, field);
    ASSERT_TRUE(edit) << field;
    // Real key presses pass through the field's own input handling, such as the change to
    // capitals, and add to text already there.
    QTest::keyClicks(edit, text);
  }
  // A missing or hidden label reads as empty text, which the tests take as no error shown.
  static QString shownError(QWidget* form, const char* label) {
    auto* error = child<QLabel>(form, label);
    return error && !error->isHidden() ? error->text() : QString();
  }
  // The outer spaces are deliberate. The identification has 12 characters as typed and 10 once
  // trimmed, so it is valid only if trimming comes before the length check.
  void fillValid(QWidget* form) {
    type(form, "idtField", QStringLiteral(" 0912345678 "));
    pick(form, "tipoidenCombo", QStringLiteral("C"));
    type(form, "razonSocialField", QStringLiteral(" acme sa "));
    type(form, "direccionField", QStringLiteral(" av. quito 1 "));
    type(form, "telefonoField", QStringLiteral("0991234567"));
    type(form, "emailField", QStringLiteral("ventas@acme.ec"));
    pick(form, "tipoCombo", QStringLiteral("01"));
    pick(form, "subtipoCombo", QStringLiteral("02"));
  }
  // Only the company and the identification vary, because they decide whether a customer counts as
  // a duplicate.
  void storeCustomer(const QString& empresa, const QString& idt) {
    db::ClientesCompanion row;
    Json stored{{"empresaId", empresa.toStdString()}, {"idt", idt.toStdString()}, {"tipoiden", "C"}, {"cliente", ""},
                {"nombreRazonsocial", "OTRO"}, {"nombreComercial", ""}, {"direccion", ""}, {"direccion2", ""},
                {"telefono", ""}, {"email", ""}, {"tipo", "01"}, {"subtipo", "02"}, {"vendedor", ""},
                {"tipoPrecio", ""}, {"impuesto", ""}, {"termino", ""}, {"consumo", 0.0}, {"cupo", 0.0},
                {"ctamayorcliente", ""}, {"estado", "A"}, {"updatedAt", 0}};
    database().upsert(database().clientes(), db::Cliente::fromJson(stored).toCompanion());
  }
  // Counts the rows of all companies together.
  int customerRows() { return static_cast<int>(database().select(database().clientes()).get().size()); }

  // Filled by open() and moved out when awaited, so each opened form gives its result once.
  std::optional<QCoro::Task<QVariant>> _result;
};

TEST_F(CustomerFormTest, FilledAndSavedThePageClosesWithTheNewCustomer) {
  ClientesForm* form = open();
  ASSERT_TRUE(form);
  // The same identification in another company does not count as a duplicate.
  storeCustomer(QStringLiteral("002"), QStringLiteral("0912345678"));
  fillValid(form);
  // Capitals appear during typing, but the outer spaces stay in the field; they are cut only in
  // the saved customer.
  EXPECT_EQ(child<QLineEdit>(form, "razonSocialField")->text(), QStringLiteral(" ACME SA "));
  EXPECT_EQ(child<QComboBox>(form, "tipoidenCombo")->currentText(), QStringLiteral("Cédula"));
  EXPECT_EQ(form->state().selectedTipoDescripcion, QStringLiteral("Consumidor final"));

  QTest::mouseClick(child<QWidget>(form, "guardarButton"), Qt::LeftButton);
  // Stops here if the form is still open, because its result would then never arrive.
  ASSERT_EQ(navigator->depth(), 1) << "the form stayed open";
  const QVariantMap customer = runTask(std::move(*_result)).toMap();
  EXPECT_EQ(customer.value("empresaId"), QStringLiteral("001"));
  EXPECT_EQ(customer.value("idt"), QStringLiteral("0912345678"));
  EXPECT_EQ(customer.value("tipoiden"), QStringLiteral("C"));
  EXPECT_EQ(customer.value("cliente"), QString());
  EXPECT_EQ(customer.value("nombreRazonsocial"), QStringLiteral("ACME SA"));
  EXPECT_EQ(customer.value("nombreComercial"), QString());
  // Unlike the name and the identification, the address keeps its spaces and its letters as typed.
  EXPECT_EQ(customer.value("direccion"), QStringLiteral(" av. quito 1 "));
  EXPECT_EQ(customer.value("direccion2"), QString());
  EXPECT_EQ(customer.value("telefono"), QStringLiteral("0991234567"));
  EXPECT_EQ(customer.value("email"), QStringLiteral("ventas@acme.ec"));
  EXPECT_EQ(customer.value("tipo"), QStringLiteral("01"));
  EXPECT_EQ(customer.value("subtipo"), QStringLiteral("02"));
  EXPECT_EQ(customer.value("vendedor"), QString());
  // A missing key also reads as null, so the presence of the key is checked separately from its
  // empty value.
  EXPECT_TRUE(customer.contains("tipoPrecio"));
  EXPECT_TRUE(customer.value("tipoPrecio").isNull());
  EXPECT_EQ(customer.value("consumo").toDouble(), 0.0);
  EXPECT_EQ(customer.value("cupo").toDouble(), 0.0);
  EXPECT_EQ(customer.value("estado"), QStringLiteral("P"));
  // The checks above cover 17 different keys, so this count rules out any further one.
  EXPECT_EQ(customer.size(), 17);
  // The checkout stores the row; the form itself writes nothing.
  EXPECT_EQ(customerRows(), 1);
}

TEST_F(CustomerFormTest, RefusedEntriesKeepThePageOpenWithTheMessageUnderTheField) {
  ClientesForm* form = open();
  ASSERT_TRUE(form);
  auto* save = child<QWidget>(form, "guardarButton");
  const QString required = QStringLiteral("Campo requerido");

  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(navigator->depth(), 2);
  for (const char* label : {"idtError", "tipoidenError", "razonSocialError", "tipoError", "subtipoError"}) {
    EXPECT_EQ(shownError(form, label), required) << label;
  }
  // The e-mail is optional, so leaving it empty gives no message even when the required fields are
  // refused.
  EXPECT_EQ(shownError(form, "emailError"), QString());

  // Wrong length for the chosen type and a malformed e-mail.
  fillValid(form);
  // setText replaces the typed text with nine digits, one short of the type's length.
  child<QLineEdit>(form, "idtField")->setText(QStringLiteral("091234567"));
  child<QLineEdit>(form, "emailField")->setText(QStringLiteral("ventas@acme"));
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(navigator->depth(), 2);
  EXPECT_EQ(shownError(form, "idtError"), QStringLiteral("La identificación debe tener 10 caracteres"));
  EXPECT_EQ(shownError(form, "emailError"), QStringLiteral("Ingrese un email válido"));
  // The name was filled in since the first attempt, so its earlier message must be gone.
  EXPECT_EQ(shownError(form, "razonSocialError"), QString());

  // An identification the company already has.
  storeCustomer(QStringLiteral("001"), QStringLiteral("0912345678"));
  child<QLineEdit>(form, "idtField")->setText(QStringLiteral("0912345678"));
  // Emptied so that the duplicate identification is the only reason left for refusing.
  child<QLineEdit>(form, "emailField")->clear();
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(navigator->depth(), 2);
  EXPECT_EQ(shownError(form, "idtError"), QStringLiteral("Ya existe un cliente con esta identificación"));
  // After a refusal the entries must be usable again, so that the user can correct them and save
  // once more.
  EXPECT_TRUE(child<QLineEdit>(form, "idtField")->isEnabled());
  EXPECT_TRUE(save->isEnabled());
  EXPECT_EQ(customerRows(), 1);

  // The back control closes the page with nothing.
  QTest::mouseClick(child<QWidget>(form, "clientesFormBack"), Qt::LeftButton);
  EXPECT_EQ(navigator->depth(), 1);
  // An invalid value, as opposed to an empty map, tells the opener that no customer was made.
  EXPECT_FALSE(runTask(std::move(*_result)).isValid());
}

TEST(CustomerFormEmail, AddressRule) {
  struct Case {
    const char* email;
    bool valid;
  };
  // The accepted endings have two and four characters, while one and five are refused. Accented
  // letters and spaces are refused too, even a leading space, so the rule does not trim.
  const Case cases[] = {
      {"", true},
      {"ventas@acme.ec", true},
      {"juan.perez-1@mail.acme.info", true},
      {"a@b.c", false},       // last label of one character
      {"a@b.abcde", false},   // last label of five characters
      {"ven tas@acme.ec", false},
      {"josé@acme.ec", false},
      {"ventas.acme.ec", false},
      {" ventas@acme.ec", false},
  };
  for (const Case& c : cases) {
    till::ClientesFormState state;
    state.email = QString::fromUtf8(c.email);
    // The other fields of this state are empty and may have errors of their own, so only the
    // e-mail entry is looked at.
    EXPECT_EQ(!state.validationErrors().contains(QStringLiteral("email")), c.valid) << c.email;
  }
}

}  // namespace
}  // namespace tilltest
