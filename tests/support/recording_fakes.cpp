/*
 * Stands in for notices, dialogs and navigation in tests, recording what was asked of each and
 * answering from what the test prepared. The prompter takes its answers from a queue, and can
 * suspend a dialog until answerHeld() supplies one. The navigator keeps a stack of pages, where
 * push() waits on a promise that removeTop() fulfils whichever way the page leaves.
 */
#include "recording_fakes.h"

#include <QFuture>
#include <QPromise>

#include <qcorofuture.h>

namespace testsupport {

bool RecordingNotices::any(const QString& fragment) const {
  for (const auto& n : shown) {
    if (n.title.contains(fragment) || n.message.contains(fragment)) return true;
  }
  return false;
}

QCoro::Task<int> RecordingPrompter::ask(platform::Dialog dialog) {
  // Copied before the dialog is moved into asked, since the loop below still needs it.
  const std::function<bool(int)> onPress = dialog.onPress;
  asked.push_back(std::move(dialog));
  // Each answer is a press; one that the dialog handles in place leaves it up
  // for the next. With no answer left the dialog is dismissed.
  while (!answers.empty()) {
    int answer = answers.front();
    answers.pop_front();
    // Suspends here until answerHeld() is called; the answer it gives is then treated like a
    // queued one.
    if (answer == kHold) {
      _held = std::make_shared<QPromise<int>>();
      _held->start();
      QFuture<int> pressed = _held->future();
      answer = co_await pressed;
    }
    // With answers 2 and 0 and an onPress that returns true only for 2, the first press keeps the
    // dialog up and the second returns 0. A negative answer skips onPress and ends the dialog.
    if (answer >= 0 && onPress && onPress(answer)) continue;
    co_return answer;
  }
  co_return -1;
}

bool RecordingPrompter::answerHeld(int answer) {
  if (!_held) return false;
  // Moving it out empties _held, so a second call returns false and a later hold can set its own
  // promise.
  const std::shared_ptr<QPromise<int>> held = std::move(_held);
  held->addResult(answer);
  held->finish();
  return true;
}

RecordingNavigator::~RecordingNavigator() {
  while (!_pages.empty()) removeTop({});
}

QCoro::Task<QVariant> RecordingNavigator::push(QWidget* page, const QString& routeName) {
  history << QStringLiteral("push:") + routeName;
  auto promise = std::make_shared<QPromise<QVariant>>();
  promise->start();
  QFuture<QVariant> future = promise->future();
  _pages.push_back(Page{page, routeName, promise});
  emit changed();
  co_return co_await future;
}

void RecordingNavigator::replace(QWidget* page, const QString& routeName) {
  history << QStringLiteral("replace:") + routeName;
  // Whoever awaited the replaced page's push gets an empty result; the new page has no promise, as
  // nobody waits for it.
  if (!_pages.empty()) removeTop({});
  _pages.push_back(Page{page, routeName, nullptr});
  emit changed();
}

void RecordingNavigator::replaceAll(QWidget* page, const QString& routeName) {
  history << QStringLiteral("replaceAll:") + routeName;
  while (!_pages.empty()) removeTop({});
  _pages.push_back(Page{page, routeName, nullptr});
  emit changed();
}

void RecordingNavigator::pop(const QVariant& result) {
  if (!canPop()) return;
  history << QStringLiteral("pop");
  removeTop(result);
  emit changed();
}

QCoro::Task<bool> RecordingNavigator::maybePop(const QVariant& result) {
  if (!canPop()) co_return false;
  if (auto* guard = dynamic_cast<platform::BackGuard*>(currentPage())) {
    if (!co_await guard->mayPop()) co_return false;
  }
  // Checks canPop() again, as the stack may have changed while the guard was deciding.
  pop(result);
  co_return true;
}

void RecordingNavigator::popUntil(const QString& routeName) {
  while (canPop() && currentRouteName() != routeName) pop({});
}

void RecordingNavigator::removeTop(const QVariant& result) {
  // The stack must not be empty. The entry is taken off before its promise is finished, so that
  // code resumed by the result finds the page already gone from the stack.
  Page top = _pages.back();
  _pages.pop_back();
  if (top.result) {
    top.result->addResult(result);
    top.result->finish();
  }
  delete top.page.data();
}

}  // namespace testsupport
