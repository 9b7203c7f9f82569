// What a cashier does with the mouse can be done through the accessibility
// interface, as a screen reader or a test driver does it: fields take text
// set there, and the cart's menu and its items are in the tree.
#include "till_fixture.h"

#include "backend/auth_storage.h"
#include "till/config_controller.h"
#include "till/config_screen.h"
#include "till/full_app.h"
#include "till/log_in_controller.h"
#include "till/log_in_screen.h"
#include "till/till_pages.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace tilltest {
namespace {

// Sets a field's text as an assistive tool does.
void setThroughAccessibility(QWidget* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
  ASSERT_NE(accessible, nullptr);
  accessible->setText(QAccessible::Value, text);
}

// The first element named `name` at or below `root` in the accessibility tree.
QAccessibleInterface* findAccessible(QAccessibleInterface* root, const QString& name) {
  if (!root) return nullptr;
  if (root->text(QAccessible::Name) == name) return root;
  for (int i = 0; i < root->childCount(); ++i) {
    if (QAccessibleInterface* found = findAccessible(root->child(i), name)) return found;
  }
  return nullptr;
}

class AccessibilityTest : public TillTest {
 protected:
  void SetUp() override {
    TillTest::SetUp();
    QAccessible::setActive(true);
    database();
    backend::AuthStorage::setUserData(Json{{"usr_id", "ana"}, {"ciadefault", "001"}});
  }
  void TearDown() override {
    QAccessible::setActive(false);
    TillTest::TearDown();
  }
};

TEST_F(AccessibilityTest, FieldsTakeTextSetThroughTheInterface) {
  till::LogInScreen login;
  setThroughAccessibility(login.findChild<QLineEdit*>(QStringLiteral("loginIdField")), QStringLiteral("ana"));
  setThroughAccessibility(login.findChild<QLineEdit*>(QStringLiteral("passwordField")), QStringLiteral("secreto1"));
  EXPECT_EQ(login.controller().emailText, QStringLiteral("ana"));
  EXPECT_EQ(login.controller().passwordText, QStringLiteral("secreto1"));

  till::ConfigScreen settings;
  ASSERT_TRUE(testsupport::waitUntil([&] { return !settings.controller().isLoading; }));
  setThroughAccessibility(settings.findChild<QLineEdit*>(QStringLiteral("configPin")), QStringLiteral("2468"));
  setThroughAccessibility(settings.findChild<QLineEdit*>(QStringLiteral("configPinConfirm")), QStringLiteral("2468"));
  setThroughAccessibility(settings.findChild<QLineEdit*>(QStringLiteral("configPort")), QStringLiteral("9101"));
  EXPECT_EQ(settings.controller().pin, QStringLiteral("2468"));
  EXPECT_EQ(settings.controller().pinConfirm, QStringLiteral("2468"));
  EXPECT_EQ(settings.controller().port, QStringLiteral("9101"));
}

TEST_F(AccessibilityTest, TheCartMenuAndItsItemsAreInTheTree) {
  till::registerTillPages(*navigator);
  std::unique_ptr<QWidget> cart(navigator->createPage(till::FullApp::tabRoute(2)));
  ASSERT_NE(cart, nullptr);
  cart->resize(480, 800);
  cart->show();
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(cart.get());
  for (const char* item : {"Guardar carrito", "Recuperar carrito", "Proforma"}) {
    EXPECT_NE(findAccessible(root, QString::fromUtf8(item)), nullptr) << item;
  }
  // An item pressed there does what the menu does: nothing parked, and the cashier is told.
  QAccessibleInterface* recover = findAccessible(root, QStringLiteral("Recuperar carrito"));
  ASSERT_NE(recover, nullptr);
  ASSERT_NE(recover->actionInterface(), nullptr);
  recover->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(testsupport::waitUntil([&] { return notices->any(QStringLiteral("No hay carritos para recuperar.")); }));
}

}  // namespace
}  // namespace tilltest
