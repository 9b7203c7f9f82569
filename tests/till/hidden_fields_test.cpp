// Every field of the till that hides what is typed shows each character as "•".
#include "till_fixture.h"

#include "till/config_screen.h"
#include "till/log_in_screen.h"
#include "ui/text_prompt_dialog.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tilltest {
namespace {

class HiddenFieldsTest : public TillTest {};

TEST_F(HiddenFieldsTest, HideEachCharacterBehindABullet) {
  const struct {
    const char* page;
    std::function<QWidget*()> make;
    QStringList fields;
  } pages[] = {
      // The offline PIN and the company switch's password ask through it.
      {"text prompt",
       [] {
         ui::TextPrompt prompt;
         prompt.obscured = true;
         return new ui::TextPromptDialog(prompt);
       },
       {"textPromptField"}},
      {"login", [] { return new till::LogInScreen(); }, {"passwordField"}},
      {"settings", [] { return new till::ConfigScreen(nullptr, false); }, {"configPin", "configPinConfirm"}},
  };
  for (const auto& p : pages) {
    std::unique_ptr<QWidget> page(p.make());
    page->show();
    for (const QString& name : p.fields) {
      SCOPED_TRACE(p.page + (" / " + name.toStdString()));
      auto* field = page->findChild<QLineEdit*>(name);
      ASSERT_NE(field, nullptr);
      field->clear();
      QTest::keyClicks(field, QStringLiteral("1234"));
      EXPECT_EQ(field->displayText(), QStringLiteral("••••"));
    }
  }
}

}  // namespace
}  // namespace tilltest
