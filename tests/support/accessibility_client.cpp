#include "accessibility_client.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>

// Qt sends its accessibility updates, and keeps its interfaces current, only
// while the platform's accessibility is active, which a platform turns on when
// a client connects; the offscreen platform has no client to wait for.
// QAccessible::setActive only tells the observers, so the platform's own
// switch is thrown here, through the two functions of Qt's platform API that
// it takes (exported by Qt Gui; the offscreen platform keeps the default
// accessibility, a single object that the base function makes and returns
// whatever the integration).
class QPlatformAccessibility {
 public:
  void setActive(bool active);
};
class QPlatformIntegration {
 public:
  QPlatformAccessibility* accessibility() const;
};

namespace testsupport {
namespace {

void setPlatformAccessibilityActive(bool active) {
  alignas(void*) const char integration[sizeof(void*)] = {};  // not read: the default keeps its object
  if (QPlatformAccessibility* platform = reinterpret_cast<const QPlatformIntegration*>(integration)->accessibility()) {
    platform->setActive(active);
  }
}

AccessibilityClient* current = nullptr;

// Where an interface stands, for a problem's text: its role, class and names.
QString describe(QAccessibleInterface* iface) {
  if (!iface) return QStringLiteral("(none)");
  if (!iface->isValid()) return QStringLiteral("(invalid)");
  const QObject* object = iface->object();
  return QStringLiteral("%1 %2 \"%3\" (%4)")
      .arg(QString::number(int(iface->role()), 16),
           object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("-"),
           iface->text(QAccessible::Name), object ? object->objectName() : QString());
}

// Everything a reader asks of one interface that is not a relation.
void readProperties(QAccessibleInterface* iface) {
  for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help}) {
    (void)iface->text(t);
  }
  (void)iface->role();
  (void)iface->state();
  (void)iface->rect();
  if (QObject* object = iface->object()) (void)object->metaObject()->className();
  if (QAccessibleActionInterface* actions = iface->actionInterface()) {
    for (const QString& action : actions->actionNames()) (void)actions->localizedActionDescription(action);
  }
  if (QAccessibleValueInterface* value = iface->valueInterface()) (void)value->currentValue();
}

class Walker {
 public:
  explicit Walker(AccessibilityClient::Tree& tree) : _tree(tree) {}

  void visit(QAccessibleInterface* iface, int depth) {
    if (depth > 200) {
      _tree.problems << QStringLiteral("tree deeper than 200 at ") + describe(iface);
      return;
    }
    if (_seen.contains(iface)) {
      _tree.problems << QStringLiteral("met twice: ") + describe(iface);
      return;
    }
    _seen.insert(iface);
    ++_tree.interfaces;
    readProperties(iface);
    const QString name = iface->text(QAccessible::Name);
    if (!name.isEmpty()) _tree.names << name;
    const int count = iface->childCount();
    for (int i = 0; i < count; ++i) {
      QAccessibleInterface* child = iface->child(i);
      if (!child) {
        _tree.problems << QStringLiteral("child %1 of %2 missing").arg(i).arg(describe(iface));
        continue;
      }
      if (!child->isValid()) {
        _tree.problems << QStringLiteral("child %1 of %2 invalid").arg(i).arg(describe(iface));
        continue;
      }
      // A button's menu is listed as its child, but is a window of its own:
      // Qt names the menu's parent widget (or the application) its parent
      // and leaves it out of the button's widgets. Readers take it as it is.
      const auto* window = qobject_cast<const QWidget*>(child->object());
      if (window && window->isWindow() && iface->role() != QAccessible::Application) {
        visit(child, depth + 1);
        continue;
      }
      if (child->parent() != iface) {
        _tree.problems << QStringLiteral("child %1 of %2 names %3 its parent")
                              .arg(i)
                              .arg(describe(iface), describe(child->parent()));
      }
      if (iface->indexOfChild(child) != i) {
        _tree.problems << QStringLiteral("child %1 of %2, %3, found at %4")
                              .arg(i)
                              .arg(describe(iface), describe(child))
                              .arg(iface->indexOfChild(child));
      }
      visit(child, depth + 1);
    }
  }

 private:
  AccessibilityClient::Tree& _tree;
  QSet<QAccessibleInterface*> _seen;
};

}  // namespace

AccessibilityClient::AccessibilityClient() {
  current = this;
  QAccessible::installUpdateHandler(&AccessibilityClient::onUpdate);
  setPlatformAccessibilityActive(true);
  _reading = std::make_unique<QTimer>();
  _reading->setInterval(5);
  QObject::connect(_reading.get(), &QTimer::timeout, [this] {
    for (const QString& problem : walk().problems) {
      const QString told = QStringLiteral("between events: ") + problem;
      if (!_updateProblems.contains(told)) _updateProblems << told;
    }
  });
  _reading->start();
}

AccessibilityClient::~AccessibilityClient() {
  _reading.reset();
  setPlatformAccessibilityActive(false);
  QAccessible::installUpdateHandler(nullptr);
  current = nullptr;
}

AccessibilityClient::Tree AccessibilityClient::walk() const {
  ++_walks;
  Tree tree;
  if (!QAccessible::isActive()) tree.problems << QStringLiteral("accessibility is not active: no update was sent");
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(qApp);
  if (!root || !root->isValid()) {
    tree.problems << QStringLiteral("no interface of the application");
    return tree;
  }
  Walker(tree).visit(root, 0);
  return tree;
}

QStringList AccessibilityClient::takeUpdateProblems() { return std::exchange(_updateProblems, {}); }

AccessibilityClient::Tree AccessibilityClient::look(const char* step) {
  Tree tree = walk();
  EXPECT_TRUE(tree.problems.isEmpty()) << step << ": " << tree.problems.join(QLatin1Char('\n')).toStdString();
  const QStringList updates = takeUpdateProblems();
  EXPECT_TRUE(updates.isEmpty()) << step << ": " << updates.join(QLatin1Char('\n')).toStdString();
  return tree;
}

void AccessibilityClient::onUpdate(QAccessibleEvent* event) {
  if (current) current->read(event);
}

// As a reader takes an update: the object it names, then its interface and
// where that stands. An object on its way out is only named.
void AccessibilityClient::read(QAccessibleEvent* event) {
  ++_updates;
  QObject* object = event->object();
  if (!object) {
    _updateProblems << QStringLiteral("update %1 without an object").arg(int(event->type()), 0, 16);
    return;
  }
  if (event->type() == QAccessible::ObjectDestroyed) return;
  (void)object->metaObject()->className();
  QAccessibleInterface* iface = event->accessibleInterface();
  if (!iface || !iface->isValid()) return;  // a reader drops these
  readProperties(iface);
  if (QAccessibleInterface* parent = iface->parent()) {
    readProperties(parent);
    // A widget not shown (one being built before it is put in its page) is
    // in no tree yet; one shown is where its parent lists it.
    const auto* widget = qobject_cast<const QWidget*>(object);
    const bool shown = !widget || widget->isVisible();
    if (shown && parent->indexOfChild(iface) < 0 && iface->role() != QAccessible::Application) {
      _updateProblems << QStringLiteral("update %1 of %2: not a child of its parent %3")
                             .arg(QString::number(int(event->type()), 16), describe(iface), describe(parent));
    }
  }
  (void)iface->childCount();
}

}  // namespace testsupport
