#include "already_open_notice.h"

#include <QApplication>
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
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase}) palette.setColor(role, window);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) palette.setColor(role, text);
  palette.setColor(QPalette::Button, button);
  palette.setColor(QPalette::Highlight, accent);
  palette.setColor(QPalette::HighlightedText, dark ? QColor(0x20, 0x21, 0x24) : QColor(0xFF, 0xFF, 0xFF));
  palette.setColor(QPalette::PlaceholderText, dark ? QColor(0x9A, 0xA0, 0xA6) : QColor(0x5F, 0x63, 0x68));
  return palette;
}

// Fusion draws the notice's own colours on every platform (the native Windows
// style keeps light button faces in the dark). One for the run; the
// application deletes it.
QStyle* noticeStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (style) style->setParent(qApp);
  }
  return style;
}

}  // namespace

AlreadyOpenNotice::AlreadyOpenNotice(bool dark, Cause cause, QWidget* parent) : QDialog(parent) {
  const bool open = cause == Cause::OpenElsewhere;
  const QString messageText = QString::fromUtf8(open ? kMessage : kCannotTellMessage);
  const QString detailText = QString::fromUtf8(open ? kDetail : kCannotTellDetail);
  setObjectName(QStringLiteral("alreadyOpenNotice"));
  setWindowTitle(QStringLiteral("Vextora Desktop"));
  setAccessibleName(messageText);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setPalette(noticePalette(dark));
  setAutoFillBackground(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(6);
  column->setSizeConstraint(QLayout::SetFixedSize);
  auto* message = new QLabel(messageText, this);
  message->setObjectName(QStringLiteral("alreadyOpenMessage"));
  message->setTextFormat(Qt::PlainText);
  QFont bold = message->font();
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  bold.setWeight(QFont::DemiBold);
  message->setFont(bold);
  column->addWidget(message);
  auto* detail = new QLabel(detailText, this);
  detail->setObjectName(QStringLiteral("alreadyOpenDetail"));
  detail->setTextFormat(Qt::PlainText);
  column->addWidget(detail);
  column->addSpacing(10);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("Aceptar"), this);
  close->setObjectName(QStringLiteral("alreadyOpenClose"));
  close->setAccessibleName(close->text());
  close->setDefault(true);
  close->setMinimumWidth(96);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(close);
  column->addLayout(buttons);

  if (QStyle* style = noticeStyle()) {
    setStyle(style);
    for (QWidget* child : findChildren<QWidget*>()) child->setStyle(style);
  }
}

}  // namespace runner
