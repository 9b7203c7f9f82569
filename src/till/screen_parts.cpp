/*
 * Builds small styled widgets for the tab pages and, in retext(), swaps a label for one with
 * another text. The bar, the field's box and the busy indicator are made without a parent, so the
 * caller has to place them in a layout.
 */
#include "till/screen_parts.h"

#include "ui/app_theme.h"
#include "ui/my_text.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace till {

QWidget* tabBar(QWidget* content, const ui::ThemeData& theme) {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("tabBar"));
  // A plain widget does not paint its own background by default; with this set it fills itself
  // with the palette's Window colour, chosen below.
  bar->setAutoFillBackground(true);
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, theme.scaffoldBackgroundColor);
  bar->setPalette(palette);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 12, 16, 12);
  row->addWidget(content, 1);
  return bar;
}

ui::MyButton* filledButton(const QString& caption, const QString& objectName, ui::MyButton::Action action,
                           const QColor& background, const ui::ThemeData& theme) {
  auto* label = ui::MyText::labelLarge(caption, {.color = theme.colorScheme.onPrimary, .fontWeight = 600});
  label->setAlignment(Qt::AlignCenter);
  auto* button = new ui::MyButton(background, label, std::move(action), QMargins(16, 10, 16, 10), 6, 0);
  button->setObjectName(objectName);
  button->setAccessibleName(caption);
  return button;
}

// Gives back two widgets: the field, for reading and setting the text, and through `box` the
// container the caller puts on the page. Whatever `box` pointed to before is overwritten, not
// deleted.
QLineEdit* labelledField(const QString& label, const QString& objectName, QWidget*& box, const ui::ThemeData& theme) {
  box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(4);
  column->addWidget(ui::MyText::labelMedium(label, 500, {.muted = true}));
  auto* field = new QLineEdit(box);
  field->setObjectName(objectName);
  field->setAccessibleName(label);
  field->setMinimumHeight(40);
  field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 4px; "
                                      "padding: 4px 8px; color: %3; }")
                           .arg(theme.cardColor.name(), theme.dividerColor.name(), theme.colorScheme.onSurface.name()));
  column->addWidget(field);
  return field;
}

QProgressBar* busyIndicator(const QString& objectName, int width) {
  auto* bar = new QProgressBar();
  bar->setObjectName(objectName);
  // A minimum and maximum both of 0 put QProgressBar into its endless mode, so no value is ever
  // set.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedWidth(width);
  bar->setMaximumHeight(8);
  bar->setAccessibleName(QStringLiteral("Cargando"));
  return bar;
}

// Callers must go on with the returned pointer: when the text differs, the label passed in is
// already due for deletion.
ui::MyText* retext(ui::MyText* label, const QString& text) {
  if (label->fullText() == text) return label;
  auto* fresh = new ui::MyText(text, label->type(), label->options());
  fresh->setObjectName(label->objectName());
  fresh->setSizePolicy(label->sizePolicy());
  QWidget* parent = label->parentWidget();
  if (parent && parent->layout()) {
    // The label may sit in a nested layout of its parent.
    QLayoutItem* replaced = parent->layout()->replaceWidget(label, fresh, Qt::FindChildrenRecursively);
    // replaceWidget() hands over the layout item that held the old label, or null if it found
    // none. Deleting the item does not delete the label itself.
    delete replaced;
  }
  // Asks for visibility relative to the parent, because on a page not shown yet isVisible() would
  // be false for each label. It must be read before the old label is hidden below.
  fresh->setVisible(label->isVisibleTo(parent));
  // Until the deferred deletion happens both labels exist; clearing the old name makes a search by
  // name find the new one.
  label->setObjectName(QString());
  label->hide();
  label->deleteLater();
  return fresh;
}

QLabel* blockCaption(const QString& text) {
  return ui::MyText::labelMedium(text, 700, {.muted = true, .letterSpacing = 0.6});
}

}  // namespace till
