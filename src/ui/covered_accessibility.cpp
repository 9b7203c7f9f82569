#include "ui/covered_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace ui {
namespace {

const char* const kCovered = "vxCoveredForReaders";

// True while the factory asks Qt for the interface a widget had, to show it.
thread_local bool tAskingQt = false;

bool covered(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    if (widget->property(kCovered).toBool()) return true;
  }
  return false;
}

// What a reader saw of a widget when it was covered.
struct Seen {
  QAccessible::Role role = QAccessible::Client;
  QString name;
  QString description;
  QString value;
  bool hasText = false;  // it had a text interface, which showed `text`
  QString text;
};

// A covered widget as a reader saw it when it was covered; it takes nothing.
// Its text is read as it was (a reader reads a field's text), never written.
class CoveredAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  CoveredAccessible(QWidget* widget, Seen seen) : QAccessibleWidget(widget, seen.role), _seen(std::move(seen)) {}

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return _seen.name;
      case QAccessible::Description:
        return _seen.description;
      case QAccessible::Value:
        return _seen.value;
      default:
        return QAccessibleWidget::text(t);
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.disabled = true;
    state.focusable = false;
    state.readOnly = true;
    return state;
  }
  // QAccessibleWidget's action interface, with no action; the text one read only.
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ActionInterface) return QAccessibleWidget::interface_cast(t);
    if (t == QAccessible::TextInterface && _seen.hasText) return static_cast<QAccessibleTextInterface*>(this);
    return nullptr;
  }
  QStringList actionNames() const override { return {}; }
  void doAction(const QString&) override {}

  // The text interface, over the text seen.
  QString text(int startOffset, int endOffset) const override {
    if (startOffset < 0 || endOffset < startOffset) return QString();
    return _seen.text.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(_seen.text.size()); }
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return QString();
  }

 private:
  Seen _seen;
};

// Asked first for every interface made: a covered widget's shows what Qt's
// own showed, which is made, read and let go here.
QAccessibleInterface* coveredInterface(const QString&, QObject* object) {
  if (tAskingQt || !object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (!covered(widget)) return nullptr;
  tAskingQt = true;
  QAccessibleInterface* own = QAccessible::queryAccessibleInterface(object);
  tAskingQt = false;
  Seen seen;
  if (own) {
    seen.role = own->role();
    seen.name = own->text(QAccessible::Name);
    seen.description = own->text(QAccessible::Description);
    seen.value = own->text(QAccessible::Value);
    if (QAccessibleTextInterface* text = own->textInterface()) {
      seen.hasText = true;
      seen.text = text->text(0, text->characterCount());
    }
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(own));
  }
  return new CoveredAccessible(widget, std::move(seen));
}

void coverOne(QWidget* widget) {
  QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(widget);
  if (!shown || dynamic_cast<CoveredAccessible*>(shown)) return;
  // Made before the cover: let go, so that the next ask makes a covered one.
  QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(shown));
  QAccessible::queryAccessibleInterface(widget);
}

}  // namespace

void coverForReaders(QWidget* widget) {
  if (!widget) return;
  // Factories installed later are asked first: this one before every other,
  // those installed since its last cover included.
  QAccessible::removeFactory(&coveredInterface);
  QAccessible::installFactory(&coveredInterface);
  widget->setProperty(kCovered, true);
  coverOne(widget);
  for (QWidget* inside : widget->findChildren<QWidget*>()) coverOne(inside);
}

}  // namespace ui
