#include "shell/quit_guard.h"

#include "platform/log.h"
#include "platform/program_quit.h"
#include "platform/prompt_dialog.h"
#include "ui/my_text.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace shell {

namespace {

const QString kLogPrefix = QStringLiteral("[MyApp] Cierre del programa: ");

}  // namespace

QuitGuard::QuitGuard(QWidget* window, QObject* owner, std::chrono::milliseconds bound)
    : QObject(owner), _window(window), _bound(bound), _deadline(new QTimer(this)) {
  _deadline->setSingleShot(true);
  _deadline->setTimerType(Qt::PreciseTimer);
  connect(_deadline, &QTimer::timeout, this, [this] {
    end(kLogPrefix + QStringLiteral("el servidor no respondió en %1 s a un envío en camino; el programa se cierra y "
                                    "el próximo inicio enviará de nuevo ese registro")
                         .arg(std::chrono::duration_cast<std::chrono::seconds>(_bound).count()));
  });
  connect(&platform::ProgramQuit::instance(), &platform::ProgramQuit::released, this, [this] {
    if (_waiting) end(kLogPrefix + QStringLiteral("el envío en camino recibió su respuesta y quedó guardado"));
  });
  if (_window) _window->installEventFilter(this);
}

bool QuitGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _window) return false;
  if (event->type() == QEvent::Resize) {
    placeNotice();
    return false;
  }
  if (event->type() != QEvent::Close || _ending) return false;
  // Nothing is sent from now on; what is on its way goes on to its answer.
  platform::ProgramQuit& quit = platform::ProgramQuit::instance();
  quit.begin();
  if (quit.holds() == 0) return false;
  event->ignore();
  if (_waiting) {
    askToEndNow();
  } else {
    startWaiting();
  }
  return true;
}

void QuitGuard::startWaiting() {
  _waiting = true;
  platform::logLine(kLogPrefix + QStringLiteral("se espera la respuesta del servidor a un envío en camino (%1 s a lo "
                                                "sumo)")
                                     .arg(std::chrono::duration_cast<std::chrono::seconds>(_bound).count()));
  _deadline->start(_bound);
  // Over the whole window: nothing under it is used any more.
  auto* notice = new QWidget(_window);
  notice->setObjectName(QStringLiteral("quitWaiting"));
  notice->setAutoFillBackground(true);
  notice->setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(notice);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(16);
  column->addStretch(1);
  ui::MyText* text = ui::MyText::titleMedium(QStringLiteral("Terminando un envío al servidor..."), 600,
                                             {.textAlign = Qt::AlignCenter});
  text->setObjectName(QStringLiteral("quitWaitingText"));
  text->setWordWrap(true);
  column->addWidget(text);
  auto* busy = new QProgressBar(notice);
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  busy->setFixedWidth(240);
  busy->setAccessibleName(QStringLiteral("Terminando un envío al servidor..."));
  column->addWidget(busy, 0, Qt::AlignHCenter);
  column->addStretch(2);
  _notice = notice;
  placeNotice();
  notice->show();
  notice->raise();
  notice->setFocus();
}

void QuitGuard::placeNotice() {
  if (_notice && _window) _notice->setGeometry(_window->rect());
}

void QuitGuard::askToEndNow() {
  if (_question) return;
  platform::Dialog dialog;
  dialog.title = QStringLiteral("Cerrar el programa");
  dialog.message = QStringLiteral(
      "Se está terminando un envío al servidor. Si cierra ahora, ese registro se enviará de nuevo la próxima vez que "
      "se inicie el programa. ¿Desea cerrar ahora?");
  dialog.buttons = {QStringLiteral("Esperar"), QStringLiteral("Cerrar ahora")};
  auto* question = new platform::PromptDialog(dialog, _window);
  question->setObjectName(QStringLiteral("quitQuestion"));
  question->setAttribute(Qt::WA_DeleteOnClose);
  connect(question, &QDialog::finished, this, [this](int choice) {
    _question.clear();
    if (choice != 1 || _ending) return;
    end(kLogPrefix + QStringLiteral("se cierra sin esperar la respuesta del servidor a un envío en camino; el próximo "
                                    "inicio enviará de nuevo ese registro"));
  });
  _question = question;
  question->open();
}

void QuitGuard::end(const QString& logLine) {
  if (_ending) return;
  _ending = true;
  _waiting = false;
  _deadline->stop();
  platform::logLine(logLine);
  if (_question) _question->done(-1);
  if (_window) _window->close();
}

}  // namespace shell
