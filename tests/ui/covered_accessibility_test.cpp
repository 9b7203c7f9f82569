// A screen reader and widgets under a cover that takes their input: the reader
// still reads them as they were, and nothing it does reaches them, neither
// through an interface it got before the cover nor through one it asks for
// under it, nor in a widget made under the cover. Qt's own interfaces take a
// reader's text and values on a disabled widget.
#include "ui/covered_accessibility.h"

#include "support/accessibility_client.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Everything a reader can do to an interface that changes a widget.
void everythingAReaderDoes(QAccessibleInterface* seen) {
  if (!seen) return;
  if (QAccessibleEditableTextInterface* editable = seen->editableTextInterface()) {
    const int count = seen->textInterface() ? seen->textInterface()->characterCount() : 0;
    editable->replaceText(0, count, QStringLiteral("50"));  // AT-SPI's SetTextContents
    editable->insertText(0, QStringLiteral("5"));
    editable->deleteText(0, 1);
  }
  seen->setText(QAccessible::Value, QStringLiteral("50"));  // UI Automation's value
  if (QAccessibleValueInterface* value = seen->valueInterface()) value->setCurrentValue(50);
  if (QAccessibleActionInterface* actions = seen->actionInterface()) {
    for (const QString& action : actions->actionNames()) actions->doAction(action);
  }
}

TEST(CoveredAccessibility, NothingAReaderDoesReachesACoveredWidget) {
  testsupport::AccessibilityClient reader;
  QWidget window;
  auto* content = new QWidget(&window);
  auto* column = new QVBoxLayout(content);
  auto* cash = new QLineEdit(QStringLiteral("10"));
  cash->setAccessibleName(QStringLiteral("Valor efectivo"));
  auto* note = new QPlainTextEdit(QStringLiteral("nota"));
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setValue(5);
  auto* check = new QCheckBox(QStringLiteral("Imprimir"));
  auto* press = new QPushButton(QStringLiteral("Procesar"));
  int presses = 0;
  QObject::connect(press, &QPushButton::clicked, [&presses] { ++presses; });
  for (QWidget* w : std::vector<QWidget*>{cash, note, slider, check, press}) column->addWidget(w);
  window.resize(400, 400);
  window.show();

  const struct {
    const char* name;
    QWidget* widget;
    std::function<QString()> state;
  } cases[] = {
      {"line edit", cash, [cash] { return cash->text(); }},
      {"plain text", note, [note] { return note->toPlainText(); }},
      {"slider", slider, [slider] { return QString::number(slider->value()); }},
      {"check box", check, [check] { return QString::number(check->isChecked()); }},
      {"button", press, [&presses] { return QString::number(presses); }},
  };
  // What a reader holds from before the cover: the ids of its interfaces.
  std::vector<QAccessible::Id> kept;
  std::vector<QString> before;
  for (const auto& c : cases) {
    kept.push_back(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(c.widget)));
    before.push_back(c.state());
  }
  reader.look("before the cover");

  content->setEnabled(false);
  ui::coverForReaders(content);
  // Made under the cover.
  auto* later = new QLineEdit(QStringLiteral("7"), content);
  later->show();

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    everythingAReaderDoes(QAccessible::accessibleInterface(kept[i]));
    everythingAReaderDoes(QAccessible::queryAccessibleInterface(cases[i].widget));
    QCoreApplication::processEvents();
    EXPECT_EQ(cases[i].state(), before[i]);
  }
  everythingAReaderDoes(QAccessible::queryAccessibleInterface(later));
  EXPECT_EQ(later->text(), QStringLiteral("7"));

  // Read as it was.
  QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(cash);
  EXPECT_EQ(seen->role(), QAccessible::EditableText);
  EXPECT_EQ(seen->text(QAccessible::Name), QStringLiteral("Valor efectivo"));
  EXPECT_EQ(seen->text(QAccessible::Value), QStringLiteral("10"));
  EXPECT_TRUE(seen->state().disabled);
  EXPECT_EQ(seen->editableTextInterface(), nullptr);
  ASSERT_NE(seen->textInterface(), nullptr);
  EXPECT_EQ(seen->textInterface()->text(0, seen->textInterface()->characterCount()), QStringLiteral("10"));
  EXPECT_TRUE(reader.look("under the cover").hasName(QStringLiteral("Valor efectivo")));
}

}  // namespace
