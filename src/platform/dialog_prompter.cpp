/*
 * Shows a dialog and suspends the asking coroutine on a future, which the dialog's first ending
 * settles, whether that is its finished signal or its destruction.
 */
#include "dialog_prompter.h"

#include "prompt_dialog.h"

#include <QFuture>
#include <QPromise>

#include <qcorofuture.h>

#include <memory>

namespace platform {

DialogPrompter::DialogPrompter(QWidget* parent) : _parent(parent) {}

QCoro::Task<int> DialogPrompter::ask(Dialog dialog) {
  auto* shown = new PromptDialog(dialog, _parent);
  shown->setAttribute(Qt::WA_DeleteOnClose);
  auto promise = std::make_shared<QPromise<int>>();
  promise->start();
  QFuture<int> future = promise->future();
  auto settle = [promise](int index) {
    // Closing also deletes the dialog (WA_DeleteOnClose), so a second call with -1 follows the
    // answer and must be ignored.
    if (promise->future().isFinished()) return;
    promise->addResult(index);
    promise->finish();
  };
  QObject::connect(shown, &QDialog::finished, shown, settle);
  // A dialog that goes away with its window was not answered.
  QObject::connect(shown, &QObject::destroyed, [settle] { settle(-1); });
  shown->present();
  co_return co_await future;
}

}  // namespace platform
