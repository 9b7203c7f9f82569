// The one-line prompt dialog: a refused entry keeps it open, a good one closes it with the text.
#include "support/recording_fakes.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include "platform/service_locator.h"
#include "till/offline_pin.h"
#include "ui/text_prompt_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using ui::TextPromptDialog;

// The prompt is tested at two levels with the same PIN prompt. The first test works the dialog
// directly: it types an entry, presses the confirm button and looks at the dialog's state, message
// and text. The second goes through DialogTextPrompter, whose task ends only when the dialog it
// opened is closed.
class TextPromptDialogTest : public testsupport::HomeTest {
 protected:
  ui::TextPrompt pinPrompt() {
    ui::TextPrompt prompt;
    prompt.title = QStringLiteral("Login offline por PIN");
    prompt.hint = QStringLiteral("PIN de usuario");
    prompt.obscured = true;
    // The check takes the text by reference, so it may change the entry as well as judge it; what
    // it returns is the refusal to show.
    prompt.check = [](QString& text) { return till::OfflinePin::checkEntry(text); };
    return prompt;
  }
};

TEST_F(TextPromptDialogTest, RefusedEntryStaysOpenAndAGoodOneClosesTrimmed) {
  auto notices = std::make_shared<testsupport::RecordingNotices>();
  // The refusal is also sent out as a notice, so the recorder is registered before the dialog
  // exists.
  platform::ServiceLocator::instance().put<platform::Notices>(notices, {.permanent = true});
  TextPromptDialog dialog(pinPrompt());
  dialog.show();
  auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("textPromptField"));
  auto* confirm = dialog.findChild<QPushButton*>(QStringLiteral("textPromptConfirm"));
  // Both pointers are used below, and findChild gives null when an object name does not match.
  ASSERT_TRUE(field && confirm);
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  EXPECT_EQ(field->accessibleName(), QStringLiteral("PIN de usuario"));
  EXPECT_EQ(confirm->accessibleName(), QStringLiteral("Ingresar"));

  QTest::keyClicks(field, QStringLiteral(" 4826 "));
  confirm->click();
  EXPECT_TRUE(dialog.isVisible());
  // Zero is also the result of a rejected dialog, so this check means "not finished" only together
  // with the visibility check above it.
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_TRUE(notices->any(QStringLiteral("El PIN no puede ser \"4826\"")));
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("textPromptMessage"))->text(),
            QStringLiteral("El PIN no puede ser \"4826\""));

  // setText replaces whatever the refused attempt left in the field, whereas typed keys would be
  // added to it.
  field->setText(QStringLiteral(" 1234 "));
  confirm->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.acceptedText(), QStringLiteral("1234"));
}

TEST_F(TextPromptDialogTest, CancelGivesNoText) {
  ui::DialogTextPrompter prompter;
  auto asking = prompter.ask(pinPrompt());
  QWidget* shown = nullptr;
  // Spins until the dialog is on screen. The prompter hands out no pointer to it, so it is looked
  // up by object name among the top-level windows.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == QStringLiteral("textPromptDialog") && widget->isVisible()) shown = widget;
    }
    return shown != nullptr;
  }));
  // Cancel is pressed before the task is awaited, since nothing else would close the dialog and
  // let the task end.
  shown->findChild<QPushButton*>(QStringLiteral("textPromptCancel"))->click();
  EXPECT_FALSE(testsupport::runTask(std::move(asking)).has_value());
}

}  // namespace
