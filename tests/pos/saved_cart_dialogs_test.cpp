// The notes and choice dialogs of parked carts through the Prompter.
#include "pos/saved_cart_flow.h"

#include "pos_fixture.h"
#include "support/run_task.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds each dialog's body as the real dialog would, lets the test act on
// it, then answers with the scripted button.
class ActingPrompter : public platform::Prompter {
 public:
  // The body is built before the dialog is moved into the list, and it is destroyed when the call
  // ends. act must therefore not keep the pointer it is given.
  QCoro::Task<int> ask(platform::Dialog dialog) override {
    std::unique_ptr<QWidget> body(dialog.body ? dialog.body() : nullptr);
    if (act) act(body.get());
    asked.push_back(std::move(dialog));
    co_return answer;
  }
  std::function<void(QWidget*)> act;
  // The index of the pressed button, counted from zero. -1 stands for a dialog closed without one.
  int answer = -1;
  std::vector<platform::Dialog> asked;
};

class SavedCartDialogsTest : public postest::PosTest {
 protected:
  // Members are initialised before this body runs, so prompter is already set here although it is
  // declared below.
  SavedCartDialogsTest() { platform::ServiceLocator::instance().put<platform::Prompter>(prompter, {.permanent = true}); }
  std::shared_ptr<ActingPrompter> prompter = std::make_shared<ActingPrompter>();
  pos::PrompterSavedCartDialogs dialogs;
};

TEST_F(SavedCartDialogsTest, NotesAreTrimmedAndCancelGivesNone) {
  prompter->act = [](QWidget* body) {
    // The body is the text field itself, not a container around it.
    auto* field = qobject_cast<QPlainTextEdit*>(body);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Agrega notas..."));
    field->setPlainText(QStringLiteral("  mesa 4\n "));
  };
  prompter->answer = 1;
  EXPECT_EQ(testsupport::runTask(dialogs.pedirNotas()), QStringLiteral("mesa 4"));
  ASSERT_EQ(prompter->asked.size(), 1u);
  EXPECT_EQ(prompter->asked[0].title, QStringLiteral("Notas para el carrito"));
  EXPECT_EQ(prompter->asked[0].buttons, (QStringList{"Cancelar", "Guardar"}));
  // The Cancel button and a plain close both give an empty optional, which keeps them apart from
  // an empty note.
  for (int cancelled : {0, -1}) {
    prompter->answer = cancelled;
    EXPECT_FALSE(testsupport::runTask(dialogs.pedirNotas()));
  }
}

TEST_F(SavedCartDialogsTest, ChoiceListsEachCartWithItsNote) {
  const std::vector<pos::SavedCartOption> options = {{4, "A", "urgente"}, {7, "P", ""}};
  QStringList shown;
  prompter->act = [&](QWidget* body) {
    for (auto* button : body->findChildren<QPushButton*>()) shown << button->objectName() + "=" + button->text();
    for (auto* label : body->findChildren<QLabel*>()) shown << label->text();
  };
  prompter->answer = 1;
  // The answer is a position and the result a cart id: position 1 is the second option, whose id
  // is 7.
  EXPECT_EQ(testsupport::runTask(dialogs.elegirCarrito(options)), 7);
  EXPECT_EQ(prompter->asked[0].title, QStringLiteral("Carritos guardados"));
  // Buttons are gathered before labels, hence the order. The cart with an empty note adds no
  // label.
  EXPECT_EQ(shown, (QStringList{"savedCart_4=ID: 4   (Activo)", "savedCart_7=ID: 7   (Proforma)", "Notas: urgente"}));
  prompter->answer = -1;
  EXPECT_FALSE(testsupport::runTask(dialogs.elegirCarrito(options)));
}

}  // namespace
