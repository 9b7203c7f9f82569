#pragma once

// What a screen reader does with the program, for tests under the sanitizers:
// while an AccessibilityClient lives, accessibility is on (Qt builds and
// updates the interfaces as for a real client), every update Qt sends is read
// at once as a client reads it (the interface, its role, names, state,
// place, parent), and the whole tree is read from the application down
// every 5 ms while the event loop runs (a reader polls it at any moment; a
// state shorter than that may fall between two reads), as `walk` reads it.
// Whatever a reader would trip on is collected as a problem: an interface
// missing or invalid, a child whose parent is another, a child not found at
// its index. A read of a deleted widget is the sanitizer's to report.
#include <QString>
#include <QStringList>

#include <memory>

class QAccessibleEvent;
class QAccessibleInterface;
class QTimer;

namespace testsupport {

class AccessibilityClient {
 public:
  struct Tree {
    int interfaces = 0;  // read in the walk
    QStringList names;   // every accessible name met, in the walk's order
    QStringList problems;
    bool hasName(const QString& name) const { return names.contains(name); }
  };

  AccessibilityClient();
  ~AccessibilityClient();
  AccessibilityClient(const AccessibilityClient&) = delete;
  AccessibilityClient& operator=(const AccessibilityClient&) = delete;

  // Reads the tree of every window shown, from the application's interface.
  Tree walk() const;

  int updates() const { return _updates; }  // updates read so far
  int walks() const { return _walks; }      // whole trees read so far
  // Problems met in the updates and the walks between events; taken, so
  // that each is told once.
  QStringList takeUpdateProblems();
  // Walks the tree and expects no problem in it nor in the updates read
  // since the last look (a test failure naming `step` otherwise).
  Tree look(const char* step);

 private:
  static void onUpdate(QAccessibleEvent* event);
  void read(QAccessibleEvent* event);

  int _updates = 0;
  mutable int _walks = 0;
  QStringList _updateProblems;  // and those of the walks between events
  std::unique_ptr<QTimer> _reading;
};

}  // namespace testsupport
