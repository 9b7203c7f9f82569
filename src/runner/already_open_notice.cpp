/*
 * Builds a small dialog that tells the user why this start of the program was stopped or put in
 * question. The constructor picks the message and the detail by the cause; for CannotTell and
 * Unguarded, the helpers turn the obstacles found into text without repeating themselves. It then
 * lays out the labels and buttons and, as the last step, gives the dialog and its children one
 * shared style. The user's answer is the dialog's result, which carries a choice only for
 * Unguarded: accept goes on, reject closes.
 */
#include "already_open_notice.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

namespace runner {

namespace {

// The notice's colours, set in full so that it looks the same whatever the
// platform's own palette.
QPalette noticePalette(bool dark) {
  const QColor window = dark ? QColor(0x20, 0x21, 0x24) : QColor(0xFF, 0xFF, 0xFF);
  const QColor text = dark ? QColor(0xE8, 0xEA, 0xED) : QColor(0x20, 0x21, 0x24);
  const QColor button = dark ? QColor(0x35, 0x36, 0x3A) : QColor(0xF1, 0xF3, 0xF4);
  const QColor accent = dark ? QColor(0x8A, 0xB4, 0xF8) : QColor(0x3C, 0x4E, 0xC5);
  QPalette palette;
  // Without a colour group, setColor fills the active, inactive and disabled groups alike, so the
  // notice keeps its colours when its window loses the focus.
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase}) palette.setColor(role, window);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) palette.setColor(role, text);
  palette.setColor(QPalette::Button, button);
  palette.setColor(QPalette::Highlight, accent);
  // The accent is light in the dark scheme and dark in the light one, so the text on it goes the
  // other way round.
  palette.setColor(QPalette::HighlightedText, dark ? QColor(0x20, 0x21, 0x24) : QColor(0xFF, 0xFF, 0xFF));
  palette.setColor(QPalette::PlaceholderText, dark ? QColor(0x9A, 0xA0, 0xA6) : QColor(0x5F, 0x63, 0x68));
  return palette;
}

// Fusion draws the notice's own colours on every platform (the native Windows
// style keeps light button faces in the dark). One for the run; the
// application deletes it.
QStyle* noticeStyle() {
  // The QPointer turns null when the application deletes the style, so a later call would make a
  // new one rather than return a dangling pointer.
  static QPointer<QStyle> style;
  if (!style) {
    style = QStyleFactory::create(QStringLiteral("Fusion"));
    // The factory returns null when it has no such style; the constructor then leaves the widgets
    // with the style they have.
    if (style) style->setParent(qApp);
  }
  return style;
}

// A path as the user's system writes it.
QString shown(const std::filesystem::path& path) { return QDir::toNativeSeparators(QFileInfo(path).filePath()); }

// What to tell about one thing in the way, and the path the user is to look
// at, on a line of its own (a path is not cut).
QString said(const InstanceLock::Obstacle& obstacle) {
  using Kind = InstanceLock::Obstacle::Kind;
  const char* text = "";
  std::filesystem::path where = obstacle.path;
  // There is no default branch, so compilers that check enum switches can report a new Kind that
  // has no text here.
  switch (obstacle.kind) {
    case Kind::Passing:
      // Returns at once, without a path. The text is therefore the same for each such obstacle,
      // and saidOfAll shows it once.
      return QString::fromUtf8(AlreadyOpenNotice::kCannotTellDetail);
    case Kind::InUse:
      text = "Otro programa tiene abierto el archivo de bloqueo del programa y no deja usarlo (puede ser un antivirus "
             "o una copia de seguridad). Espere a que termine o ciérrelo e intente de nuevo:";
      break;
    case Kind::NoLocks:
      // The lock file's folder: the documents folder, or the database's
      // folder in it.
      text = "Esta carpeta está en la red y su servidor no permite bloquear archivos en ella ahora. Pida a quien "
             "administra la red que lo revise e intente de nuevo:";
      where = obstacle.path.parent_path();
      break;
    case Kind::Link:
      text = "En el lugar del archivo de bloqueo del programa hay un enlace. Bórrelo e intente de nuevo:";
      break;
    case Kind::Folder:
      text = "En el lugar del archivo de bloqueo del programa hay una carpeta. Bórrela e intente de nuevo:";
      break;
    case Kind::Special:
      text = "En el lugar del archivo de bloqueo del programa hay algo que no es un archivo (una tubería o un "
             "dispositivo). Bórrelo e intente de nuevo:";
      break;
    case Kind::ForeignFile:
      text = "Esta cuenta no puede abrir el archivo de bloqueo del programa: lo dejó el programa abierto con otra "
             "cuenta de usuario. Si el programa no está abierto en otra cuenta, borre este archivo e intente de nuevo:";
      break;
    // Unlike with ForeignFile, the user cannot delete the file either, so the text sends them to
    // whoever administers the computer.
    case Kind::ForeignFileKept:
      text = "Esta cuenta no puede abrir el archivo de bloqueo del programa ni borrarlo: lo dejó el programa abierto "
             "con otra cuenta de usuario. Si el programa no está abierto en otra cuenta, pida a quien administra el "
             "equipo que borre este archivo e intente de nuevo:";
      break;
    // The obstacle's path is shown here as the folder itself, whereas NoLocks first cuts the lock
    // file's name off its path.
    case Kind::ClosedFolder:
      text = "Esta cuenta de usuario no puede ver dentro de esta carpeta, donde el programa guarda sus datos; puede "
             "ser de otra cuenta. Pida acceso a ella a quien administra el equipo e intente de nuevo:";
      break;
    case Kind::Lockless:
      // Said of all of them at once (unguardedDetail).
      break;
  }
  // The line break does more than set the path apart: the constructor looks for one in the detail
  // to turn on wrapping and copying.
  return QString::fromUtf8(text) + QLatin1Char('\n') + shown(where);
}

// Everything found, each once, in the order found.
QString saidOfAll(const std::vector<InstanceLock::Obstacle>& found) {
  QStringList paragraphs;
  for (const auto& obstacle : found) {
    const QString paragraph = said(obstacle);
    // The finished texts are compared, so two obstacles of one kind at the same path give one
    // paragraph, and at different paths they give two.
    if (!paragraphs.contains(paragraph)) paragraphs << paragraph;
  }
  // With nothing found, the general text stands in, so the detail is not left blank.
  return paragraphs.isEmpty() ? QString::fromUtf8(AlreadyOpenNotice::kCannotTellDetail)
                              : paragraphs.join(QStringLiteral("\n\n"));
}

// The folders without locks, each once, after what they lack, and what the
// user can do about a second copy.
QString unguardedDetail(const std::vector<InstanceLock::Obstacle>& lockless) {
  QStringList lines{QStringLiteral("El programa guarda sus datos en una carpeta que no permite bloquear archivos:")};
  for (const auto& obstacle : lockless) {
    const QString folder = shown(obstacle.path.parent_path());
    // Two lock files in the same folder differ in path but not in parent, so the folder is listed
    // once.
    if (!lines.contains(folder)) lines << folder;
  }
  // The empty item becomes a blank line between the folders and the advice. The advice quotes the
  // same constants that label the buttons, so a changed label changes in both places.
  lines << QString()
        << QStringLiteral("Si ya lo tiene abierto en otra ventana, pulse \"%1\" y siga trabajando en aquella; si no, "
                          "pulse \"%2\".")
               .arg(QString::fromUtf8(AlreadyOpenNotice::kClose), QString::fromUtf8(AlreadyOpenNotice::kGoOn));
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

// `found` is read only while the texts are built, and not at all for OpenElsewhere. The dialog
// keeps no reference to it.
AlreadyOpenNotice::AlreadyOpenNotice(bool dark, Cause cause, const std::vector<InstanceLock::Obstacle>& found,
                                     QWidget* parent)
    : QDialog(parent) {
  QString messageText;
  QString detailText;
  switch (cause) {
    case Cause::OpenElsewhere:
      messageText = QString::fromUtf8(kMessage);
      detailText = QString::fromUtf8(kDetail);
      break;
    case Cause::CannotTell:
      messageText = QString::fromUtf8(kCannotTellMessage);
      detailText = saidOfAll(found);
      break;
    case Cause::Unguarded:
      messageText = QString::fromUtf8(kUnguardedMessage);
      detailText = unguardedDetail(found);
      break;
  }
  setObjectName(QStringLiteral("alreadyOpenNotice"));
  setWindowTitle(QStringLiteral("Vextora Desktop"));
  setAccessibleName(messageText);
  // CustomizeWindowHint turns the default window decorations off, so only those named here are
  // asked for: a title bar with a close button, and no minimize or maximize buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setPalette(noticePalette(dark));
  setAutoFillBackground(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(6);
  // Ties the dialog to the layout's size hint: it grows with a long detail, and the user cannot
  // resize it.
  column->setSizeConstraint(QLayout::SetFixedSize);
  auto* message = new QLabel(messageText, this);
  message->setObjectName(QStringLiteral("alreadyOpenMessage"));
  message->setTextFormat(Qt::PlainText);
  QFont bold = message->font();
  // A font of 10 points becomes 11.5.
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  bold.setWeight(QFont::DemiBold);
  message->setFont(bold);
  column->addWidget(message);
  auto* detail = new QLabel(detailText, this);
  detail->setObjectName(QStringLiteral("alreadyOpenDetail"));
  // Left to detect the format, QLabel could take a path or a sentence with tags in it for rich
  // text and not show it as written.
  detail->setTextFormat(Qt::PlainText);
  if (detailText.contains(QLatin1Char('\n'))) {
    // Sentences wrap; the paths in them can be copied.
    detail->setWordWrap(true);
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  column->addWidget(detail);
  column->addSpacing(10);

  // Made without a parent; addLayout below hands it to the column. The buttons belong to the
  // dialog from the start.
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  // Buttons stand in the order of the calls, pushed to the right edge by the stretch added before
  // them. Both branches below give the dismissing button the name "alreadyOpenClose", so it can be
  // found by that name whatever the cause.
  const auto button = [&](const QString& text, const char* name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(text);
    b->setMinimumWidth(96);
    buttons->addWidget(b);
    return b;
  };
  if (cause == Cause::Unguarded) {
    // The user's choice: closing ends this start before its window shows.
    connect(button(QString::fromUtf8(kClose), "alreadyOpenClose"), &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* goOn = button(QString::fromUtf8(kGoOn), "alreadyOpenGoOn");
    // As the default button it answers Enter while no other button has the focus. Escape and the
    // title bar's close button reject, so leaving the dialog without a choice counts as closing.
    goOn->setDefault(true);
    connect(goOn, &QPushButton::clicked, this, &QDialog::accept);
  } else {
    QPushButton* close = button(QStringLiteral("Aceptar"), "alreadyOpenClose");
    close->setDefault(true);
    // The button accepts, while Escape and the title bar's close button still reject, so for these
    // causes the result tells only how the notice was dismissed.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
  }
  column->addLayout(buttons);

  // A widget's style is not passed on to its children, so each child is given it as well. This has
  // to come after the last widget is created, or that one would keep the application's style.
  if (QStyle* style = noticeStyle()) {
    setStyle(style);
    for (QWidget* child : findChildren<QWidget*>()) child->setStyle(style);
  }
}

}  // namespace runner
