/*
 * Holds back the closing of the window while a send awaits its answer or while accepted records
 * cannot be written to disk. QuitGuard filters the window's events: the first close starts a wait,
 * a further close asks whether to end now. The wait is for posts, for room, or for posts and then
 * room, under one deadline. Meanwhile a QuitCover lies over the window and its other child widgets
 * are disabled. An answer, a successful write, the deadline or the user's choice leads to end,
 * which closes the window again, this time unhindered.
 */
#include "shell/quit_guard.h"

#include "db/kept_states.h"
#include "platform/log.h"
#include "platform/prompt_dialog.h"
#include "ui/covered_accessibility.h"
#include "ui/my_text.h"

#include <QCloseEvent>
#include <QStringList>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace shell {

namespace {

using Ending = platform::ProgramQuit::Ending;

const QString kLogPrefix = QStringLiteral("[MyApp] Cierre del programa: ");
constexpr int kSideMargin = 32;
constexpr int kTextWidth = 600;
const QString kPostsTitle = QStringLiteral("Terminando un envío al servidor...");
const QString kRoomTitle = QStringLiteral("Libere espacio en el disco antes de cerrar el programa");
const QString kRoomDetail = QStringLiteral(
    "El servidor aceptó un envío, pero no hay espacio para guardar su estado en este equipo. El programa se cerrará "
    "en cuanto se guarde.");

// How a send on its way ended, in the quit's log.
QString endingText(Ending ending) {
  switch (ending) {
    case Ending::answerStored:
      return QStringLiteral("el envío en camino recibió su respuesta y quedó guardado");
    case Ending::answerKept:
      return QStringLiteral("el servidor aceptó el envío en camino, pero su estado aún no se puede guardar en este "
                            "equipo");
    case Ending::answerNotStored:
      return QStringLiteral("el envío en camino recibió su respuesta, pero no se pudo guardar; el próximo inicio "
                            "enviará de nuevo ese registro");
    case Ending::noAnswer:
      return QStringLiteral("el envío en camino no recibió respuesta del servidor (sin conexión o fuera de tiempo); "
                            "el próximo inicio enviará de nuevo ese registro");
    // With no default label a compiler can warn when Ending gains a value. This case and any
    // unlisted value get the sentence after the switch.
    case Ending::untold:
      break;
  }
  return QStringLiteral("el envío en camino terminó sin decir si su respuesta quedó guardada");
}

// "a", "a y b", "a, b y c".
QString inOneSentence(QStringList parts) {
  // An empty list gives an empty string, because value(0) does not fail when there is no such
  // entry.
  if (parts.size() < 2) return parts.value(0);
  const QString last = parts.takeLast();
  return parts.join(QStringLiteral(", ")) + QStringLiteral(" y ") + last;
}

// What becomes of what the quit waits for if the program ends now, in the
// words of those it waits for: the question's or the log's.
QString ifEndedNow(std::vector<platform::ProgramQuit::CutShort> words, bool room,
                   QString platform::ProgramQuit::CutShort::*which) {
  // When nobody supplied words, a general sentence for the kind of wait stands in, so the result
  // is not built from an empty list.
  if (words.empty()) words.push_back(room ? db::KeptStates::recordsCutShort() : platform::ProgramQuit::postedAgain());
  QStringList parts;
  // The member pointer picks the wording: the question's text or the log's.
  for (const auto& said : words) parts << said.*which;
  return inOneSentence(parts);
}

}  // namespace

QuitCover::QuitCover(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("quitWaiting"));
  setAutoFillBackground(true);
  // Lets the cover take the keyboard focus away from the content below it.
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kSideMargin, kSideMargin, kSideMargin, kSideMargin);
  column->setSpacing(16);
  column->addStretch(1);
  _title = ui::MyText::titleMedium(QString(), 600, {.textAlign = Qt::AlignCenter});
  _title->setObjectName(QStringLiteral("quitWaitingText"));
  _title->setWordWrap(true);
  column->addWidget(_title);
  _detail = ui::MyText::bodyMedium(QString(), {.textAlign = Qt::AlignCenter});
  _detail->setObjectName(QStringLiteral("quitWaitingDetail"));
  _detail->setWordWrap(true);
  column->addWidget(_detail);
  auto* busy = new QProgressBar(this);
  // An equal minimum and maximum make Qt show a busy bar without a percentage, as the remaining
  // time is unknown.
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  busy->setFixedWidth(240);
  column->addWidget(busy, 0, Qt::AlignHCenter);
  column->addStretch(2);
  _busy = busy;
  if (window) {
    // The cover is not in a layout, so it takes the window's size here and follows later resizes
    // through the event filter.
    setGeometry(window->rect());
    window->installEventFilter(this);
  }
  say(Reason::posts);
}

void QuitCover::say(Reason reason) {
  const bool room = reason == Reason::room;
  const QString& title = room ? kRoomTitle : kPostsTitle;
  _title->setText(title);
  _detail->setText(room ? kRoomDetail : QString());
  // Hidden when empty, so that the layout leaves no gap for it.
  _detail->setVisible(room);
  // The bar has no visible text; a screen reader gets the title for it and for the cover itself.
  _busy->setAccessibleName(title);
  setAccessibleName(title);
}

void QuitCover::resizeEvent(QResizeEvent* event) {
  // The words in lines short enough to read at a glance on a wide window.
  const int side = std::max(kSideMargin, (width() - kTextWidth) / 2);
  // A width of 1000 gives side margins of 200 and lines of 600. At 640 the formula gives 20, and
  // the minimum of 32 applies.
  layout()->setContentsMargins(side, kSideMargin, side, kSideMargin);
  QWidget::resizeEvent(event);
}

bool QuitCover::eventFilter(QObject* watched, QEvent* event) {
  // The event is observed and passed on, so the window still handles its own resize.
  if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

// The guard belongs to `owner` and merely watches `window`. `bound` is the longest time a whole
// wait may take.
QuitGuard::QuitGuard(QWidget* window, QObject* owner, std::chrono::milliseconds bound)
    : QObject(owner), _window(window), _bound(bound), _deadline(new QTimer(this)) {
  _deadline->setSingleShot(true);
  // A coarse timer may be off by about 5 percent, while the log states the bound in seconds.
  _deadline->setTimerType(Qt::PreciseTimer);
  connect(_deadline, &QTimer::timeout, this, [this] {
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(_bound).count();
    // The kind of wait at the moment of the timeout decides which reason is logged and whose words
    // are used.
    if (_wait == Wait::room) {
      end(kLogPrefix + QStringLiteral("no hubo espacio en el disco en %1 s para guardar lo que el servidor aceptó; el "
                                      "programa se cierra y ")
                           .arg(seconds) +
          ifEndedNow(db::KeptStates::cutShort(), true, &platform::ProgramQuit::CutShort::log));
    } else {
      end(kLogPrefix +
          QStringLiteral("el servidor no respondió en %1 s a un envío en camino; el programa se cierra y ").arg(seconds) +
          ifEndedNow(platform::ProgramQuit::instance().cutShort(), false, &platform::ProgramQuit::CutShort::log));
    }
  });
  platform::ProgramQuit& quit = platform::ProgramQuit::instance();
  connect(&quit, &platform::ProgramQuit::holdEnded, this, &QuitGuard::tellEnding);
  connect(&quit, &platform::ProgramQuit::released, this, [this] {
    // A release outside a wait for posts is ignored: either no close was held back for it, or the
    // wait has already moved on to disk space.
    if (_wait == Wait::posts) afterThePosts();
  });
  if (_window) _window->installEventFilter(this);
}

bool QuitGuard::eventFilter(QObject* watched, QEvent* event) {
  // This filter sits on the window and on the widgets it has blocked, so the event can come from
  // any of them. It is passed on in both cases.
  if (event->type() == QEvent::EnabledChange) {
    keepBlocked(watched);
    return false;
  }
  // With _ending set, the close that end issues goes through to the window.
  if (watched != _window || event->type() != QEvent::Close || _ending) return false;
  // Nothing is sent from now on; what is on its way goes on to its answer.
  platform::ProgramQuit& quit = platform::ProgramQuit::instance();
  quit.begin();
  if (_wait != Wait::nothing) {
    // Ignoring the event tells Qt that the window stays open, and returning true keeps the
    // window's own close handler from accepting it after all.
    event->ignore();
    askToEndNow();
    return true;
  }
  // Sends come before disk space: an answer still on its way may itself leave something to be
  // written.
  if (quit.holds() > 0) {
    event->ignore();
    startWaiting(Wait::posts);
    return true;
  }
  // What the back end accepted earlier is written now if it can be.
  if (db::KeptStates::anyToWrite()) db::KeptStates::storeEverywhere(QStringLiteral("al cerrar la ventana"));
  // Asked again after the attempt to write: if nothing is left, the close goes ahead without a
  // cover or a wait.
  if (!db::KeptStates::anyToWrite()) return false;
  event->ignore();
  startWaiting(Wait::room);
  return true;
}

void QuitGuard::startWaiting(Wait wait) {
  // Started once per close request and not again when posts turn into room. With a bound of 20 s,
  // 15 s spent on the answer leave 5 s for the disk.
  _deadline->start(_bound);
  if (wait == Wait::room) {
    waitForRoom();
    return;
  }
  // Set before showCover, which chooses its text by it.
  _wait = wait;
  platform::logLine(kLogPrefix + QStringLiteral("se espera la respuesta del servidor a un envío en camino (%1 s a lo "
                                                "sumo)")
                                     .arg(std::chrono::duration_cast<std::chrono::seconds>(_bound).count()));
  showCover();
}

void QuitGuard::tellEnding(Ending ending, const QString& words) {
  // Endings are logged while a close is waiting; the sender's own words take precedence over the
  // general sentence.
  if (_wait != Wait::nothing && !_ending) platform::logLine(kLogPrefix + (words.isEmpty() ? endingText(ending) : words));
}

void QuitGuard::afterThePosts() {
  // The server may have accepted a send whose state could not be stored, so the end of the posts
  // is not yet the end of the wait.
  if (db::KeptStates::anyToWrite()) {
    waitForRoom();
    return;
  }
  end(kLogPrefix + QStringLiteral("no queda ningún envío en camino; el programa se cierra"));
}

void QuitGuard::waitForRoom() {
  // Set before the callback below is registered, because the callback acts only in this state.
  _wait = Wait::room;
  platform::logLine(kLogPrefix + QStringLiteral("lo que el servidor aceptó aún no se puede guardar en este equipo; se "
                                                "espera a que haya espacio en el disco (hasta %1 s desde que se pidió "
                                                "el cierre)")
                                     .arg(std::chrono::duration_cast<std::chrono::seconds>(_bound).count()));
  showCover();
  db::KeptStates::whenAllWritten(this, [this] {
    if (_wait == Wait::room) end(kLogPrefix + QStringLiteral("lo que el servidor aceptó quedó guardado; el programa se cierra"));
  });
}

void QuitGuard::showCover() {
  // Made once per wait. When posts turn into room, the cover stays and just its words change
  // below.
  if (!_cover) {
    _cover = new QuitCover(_window);
    blockUnderCover();
    _cover->show();
    _cover->raise();
    _cover->setFocus();
  }
  _cover->say(_wait == Wait::room ? QuitCover::Reason::room : QuitCover::Reason::posts);
}

void QuitGuard::blockUnderCover() {
  if (!_window) return;
  // Direct children are enough, as disabling a widget also disables what is inside it.
  for (QObject* child : _window->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // The cover and an open question must stay usable, or the user could not answer.
    if (!widget || widget == _cover || widget == _question) continue;
    // Installed before the widget is disabled. The change this causes also reaches keepBlocked,
    // which finds the widget disabled already and leaves it.
    widget->installEventFilter(this);
    _blocked.emplace_back(widget);
    widget->setEnabled(false);
    // A disabled field still takes a screen reader's text, and a slider its value.
    ui::coverForReaders(widget);
  }
}

void QuitGuard::keepBlocked(QObject* watched) {
  if (_wait == Wait::nothing || _ending) return;
  // A step that ends while the quit waits gives back what it blocked (a
  // progress dialog over the window's content): it stays blocked.
  const auto blocked = std::find(_blocked.begin(), _blocked.end(), watched);
  // Disabling it again sends another EnabledChange, but by then isEnabled is false, so this does
  // not loop. The entry is tested first because its widget may be gone.
  if (blocked != _blocked.end() && *blocked && (*blocked)->isEnabled()) (*blocked)->setEnabled(false);
}

void QuitGuard::askToEndNow() {
  // Further closes while the question is open do not stack a second one.
  if (_question) return;
  const bool room = _wait == Wait::room;
  // Those the quit waits for say what becomes of theirs if it ends now.
  const auto words = room ? db::KeptStates::cutShort() : platform::ProgramQuit::instance().cutShort();
  platform::Dialog dialog;
  dialog.title = QStringLiteral("Cerrar el programa");
  dialog.message = (room ? QStringLiteral("El servidor aceptó un envío, pero no hay espacio en el disco para guardar su "
                                          "estado en este equipo. Si cierra ahora, ")
                         : QStringLiteral("Se está terminando un envío al servidor. Si cierra ahora, ")) +
                   ifEndedNow(words, room, &platform::ProgramQuit::CutShort::question) +
                   QStringLiteral(". ¿Desea cerrar ahora?");
  // The order matters: the handler below takes choice 1, the second button, as the wish to close
  // now.
  dialog.buttons = {QStringLiteral("Esperar"), QStringLiteral("Cerrar ahora")};
  auto* question = new platform::PromptDialog(dialog, _window);
  question->setObjectName(QStringLiteral("quitQuestion"));
  question->setAttribute(Qt::WA_DeleteOnClose);
  connect(question, &QDialog::finished, this, [this](int choice) {
    // Cleared first, so that a later close can ask again after the user chose to wait.
    _question.clear();
    // Also covers the -1 with which end dismisses the question, so end is not entered a second
    // time from here.
    if (choice != 1 || _ending) return;
    // In the words of what is left now, not of what was when it asked.
    if (_wait == Wait::room) {
      end(kLogPrefix + QStringLiteral("se cierra sin esperar a que haya espacio en el disco; ") +
          ifEndedNow(db::KeptStates::cutShort(), true, &platform::ProgramQuit::CutShort::log));
    } else {
      end(kLogPrefix + QStringLiteral("se cierra sin esperar la respuesta del servidor a un envío en camino; ") +
          ifEndedNow(platform::ProgramQuit::instance().cutShort(), false, &platform::ProgramQuit::CutShort::log));
    }
  });
  _question = question;
  // open returns at once, so answers, writes and the deadline still take effect while the question
  // is shown.
  question->open();
}

void QuitGuard::end(const QString& logLine) {
  // Several events can lead here, such as a timeout and an answer close together; the first one
  // gives the logged reason and the others do nothing.
  if (_ending) return;
  // Set before the question is dismissed and the window closed, since both come back into this
  // object and check it.
  _ending = true;
  _deadline->stop();
  platform::logLine(logLine);
  if (_question) _question->done(-1);
  // Sends a new Close event through eventFilter, which now lets it pass.
  if (_window) _window->close();
}

}  // namespace shell
