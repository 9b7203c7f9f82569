#include "orders/screen_parts.h"

#include "orders/status_colors.h"
#include "platform/frame_hints.h"
#include "ui/my_text.h"
#include "ui/theme_data.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orders {

ProgressDialog::ProgressDialog(const QString& objectName, QWidget* parent, Blocks blocks) : QDialog(parent) {
  setObjectName(objectName);
  auto* window = qobject_cast<QMainWindow*>(parent);
  if (blocks == Blocks::content && window) _content = window->centralWidget();
  setModal(!_content);
  setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
  // Before its content, which inherits the frame's text scale.
  platform::FrameHints::markFramed(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(24, 20, 24, 20);
  row->setSpacing(16);
  row->addWidget(busyIndicator(80));
  _label = new QLabel(this);
  _label->setObjectName(objectName + QStringLiteral("Text"));
  row->addWidget(_label);
}

ProgressDialog::~ProgressDialog() {
  if (_content && isVisible()) _content->setEnabled(true);
}

void ProgressDialog::showEvent(QShowEvent* event) {
  if (_content) _content->setEnabled(false);
  QDialog::showEvent(event);
}

void ProgressDialog::hideEvent(QHideEvent* event) {
  if (_content) _content->setEnabled(true);
  QDialog::hideEvent(event);
}

void ProgressDialog::setText(const QString& text) {
  _label->setText(text);
  setAccessibleName(text);
}

QLabel* iconLabel(platform::IconGlyph glyph, int size, const QColor& color) {
  auto* label = new QLabel();
  label->setPixmap(platform::Icons::pixmap(glyph, size, color));
  label->setFixedSize(size + 8, size + 8);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QLabel* badge(const QString& text, const QColor& color) {
  auto* label = new QLabel(text);
  label->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 4px; padding: 1px 6px;"
                                      " font-size: 10px; font-weight: bold; }")
                           .arg(color.name()));
  return label;
}

QPushButton* styledButton(const QString& text, const QString& objectName, const QString& styleSheet) {
  auto* button = new QPushButton(text);
  button->setObjectName(objectName);
  button->setAccessibleName(text);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(styleSheet);
  return button;
}

QPushButton* actionButton(const QString& text, const QString& objectName, const QColor& color) {
  return styledButton(text, objectName,
                      QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 4px;"
                                     " padding: 4px 12px; font-weight: bold; }"
                                     " QPushButton:disabled { background: #9E9E9E; }")
                          .arg(color.name()));
}

QToolButton* iconButton(platform::IconGlyph glyph, const QString& name, const QString& objectName, const QColor& color,
                        int size) {
  auto* button = new QToolButton();
  button->setObjectName(objectName);
  button->setAccessibleName(name);
  button->setToolTip(name);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setIcon(platform::Icons::icon(glyph, size, color));
  button->setIconSize(QSize(size, size));
  return button;
}

QProgressBar* busyIndicator(int width) {
  auto* spinner = new QProgressBar();
  spinner->setObjectName(QStringLiteral("ordersLoading"));
  spinner->setAccessibleName(QStringLiteral("Cargando"));
  spinner->setRange(0, 0);
  spinner->setMaximumWidth(width);
  spinner->setTextVisible(false);
  return spinner;
}

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    if (QLayout* inner = item->layout()) {
      clearLayout(inner);
      delete inner;  // a layout is its own item
      continue;
    }
    delete item;
  }
}

QWidget* titleBar(const QString& company, const QString& title, const ui::ThemeData& theme) {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("ordersTitleBar"));
  auto* column = new QVBoxLayout(bar);
  column->setContentsMargins(16, 12, 16, 8);
  column->setSpacing(0);
  if (!company.isNull()) {
    column->addWidget(ui::MyText::bodySmall(
        company, {.color = theme.colorScheme.onSurface, .muted = true, .maxLines = 1, .overflow = ui::TextOverflow::ellipsis}));
  }
  column->addWidget(ui::MyText::titleLarge(
      title, 700, {.color = theme.colorScheme.onSurface, .maxLines = 1, .overflow = ui::TextOverflow::ellipsis}));
  return bar;
}

QWidget* divider(const ui::ThemeData& theme) {
  auto* line = new QFrame();
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; }").arg(theme.dividerColor.name()));
  return line;
}

QScrollArea* scrollOver(QWidget* content, Qt::Orientation scrolls) {
  auto* scroll = new QScrollArea();
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  if (scrolls == Qt::Vertical) {
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  } else {
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  return scroll;
}

QLineEdit* searchField(const QString& objectName, const QString& placeholder, const QString& accessibleName,
                       int minimumHeight, const ui::ThemeData& theme, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setPlaceholderText(placeholder);
  field->setAccessibleName(accessibleName);
  field->setMinimumHeight(minimumHeight);
  field->addAction(platform::Icons::icon(platform::Icons::Search, 18, theme.colorScheme.onSurfaceVariant),
                   QLineEdit::LeadingPosition);
  field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                      " border-radius: 8px; padding: 2px 8px; }")
                           .arg(theme.colorScheme.surface.name(), theme.colorScheme.onSurface.name(),
                                theme.dividerColor.name()));
  return field;
}

ui::PictureLook plainPictureLook(double iconShare) {
  return ui::PictureLook{.missing = platform::Icons::Package,
                     .broken = platform::Icons::ImageMissing,
                     .missingBackground = QColor(Qt::transparent),
                     .brokenBackground = QColor(Qt::transparent),
                     .missingColor = statusColors::grey(),
                     .brokenColor = statusColors::grey(),
                     .iconShare = iconShare};
}

}  // namespace orders
