#pragma once

// Recording fakes of the navigation, notice and dialog interfaces.
#include "platform/navigator.h"
#include "platform/notices.h"
#include "platform/prompter.h"

#include <QList>
#include <QPromise>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>
#include <vector>

namespace testsupport {

class RecordingNotices : public platform::Notices {
 public:
  void show(const platform::Notice& notice) override { shown.push_back(notice); }
  bool any(const QString& fragment) const;  // a notice whose title or message contains it
  std::vector<platform::Notice> shown;
};

// Answers each dialog with the next scripted button index (default -1).
class RecordingPrompter : public platform::Prompter {
 public:
  // An answer that keeps its dialog open until `answerHeld` (a user who has
  // not pressed yet).
  static constexpr int kHold = -1000;

  // Records the dialog and answers with the next of `answers`; an answer that
  // the dialog's `onPress` handles in place is pressed and the next one taken.
  QCoro::Task<int> ask(platform::Dialog dialog) override;
  // Presses `answer` in the dialog held open; false when none is.
  bool answerHeld(int answer);
  bool holding() const { return _held != nullptr; }

  std::vector<platform::Dialog> asked;
  std::deque<int> answers;

 private:
  std::shared_ptr<QPromise<int>> _held;
};

// A navigator that keeps pages in a list without showing them.
class RecordingNavigator : public platform::Navigator {
  Q_OBJECT
 public:
  ~RecordingNavigator() override;
  QCoro::Task<QVariant> push(QWidget* page, const QString& routeName = {}) override;
  void replace(QWidget* page, const QString& routeName = {}) override;
  void replaceAll(QWidget* page, const QString& routeName = {}) override;
  bool canPop() const override { return _pages.size() > 1; }
  void pop(const QVariant& result = {}) override;
  QCoro::Task<bool> maybePop(const QVariant& result = {}) override;
  void popUntil(const QString& routeName) override;
  QWidget* currentPage() const override { return _pages.empty() ? nullptr : _pages.back().page.data(); }
  QString currentRouteName() const override { return _pages.empty() ? QString() : _pages.back().name; }
  int depth() const override { return static_cast<int>(_pages.size()); }

  QStringList history;  // "push:<name>", "replace:<name>", "replaceAll:<name>", "pop"

 private:
  struct Page {
    QPointer<QWidget> page;
    QString name;
    std::shared_ptr<QPromise<QVariant>> result;
  };
  void removeTop(const QVariant& result);
  std::vector<Page> _pages;
};

}  // namespace testsupport
