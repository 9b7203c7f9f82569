#include "shell/toggle_row.h"

#include "platform/icons.h"
#include "shell/launcher_actions.h"
#include "shell/launcher_painting.h"
#include "ui/app_theme.h"
#include "ui/custom_theme.h"
#include "ui/my_text.h"
#include "ui/translator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace shell {

namespace {

constexpr int kPictureBox = 36;
constexpr int kPicture = 20;

// The picture on its faint rounded box.
class PictureBox : public QWidget {
 public:
  PictureBox(const QPixmap& picture, const QColor& fill, QWidget* parent)
      : QWidget(parent), _picture(picture), _fill(fill) {
    setFixedSize(kPictureBox, kPictureBox);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_fill);
    p.drawRoundedRect(rect(), 4, 4);
    const QSize size = _picture.deviceIndependentSize().toSize();
    p.drawPixmap(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), _picture);
  }

 private:
  QPixmap _picture;
  QColor _fill;
};

}  // namespace

ToggleRow::ToggleRow(const ToggleRowSpec& decl, const QColor& accent, const QString& objectName, QWidget* parent)
    : QAbstractButton(parent),
      _label(ui::Translator::translate(decl.labelKey) + decl.labelSuffix),
      _iconAsset(decl.iconAsset) {
  setObjectName(objectName);
  setAccessibleName(_label);
  setText(_label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(16);
  row->addWidget(new PictureBox(tintedAsset(decl.iconAsset, accent, kPicture, devicePixelRatioF()), faint(accent), this));
  ui::MyText* label = ui::MyText::bodyLarge(_label);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  alignToStart(label);
  row->addWidget(label, 1);
  const QColor chevronColor = ui::AppTheme::theme().colorScheme.onSurface;
  QLabel* chevron = glyphLabel(autoDirection(platform::Icons::kForwardChevron), chevronColor, 18, this);
  chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(chevron);
}

QSize ToggleRow::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(200, 52); }

void ToggleRow::paintEvent(QPaintEvent*) {
  // No splash or highlight: only the keyboard focus is shown.
  if (!hasFocus()) return;
  QPainter p(this);
  QColor focus = ui::AppTheme::theme().colorScheme.primary;
  focus.setAlpha(60);
  p.setPen(QPen(focus, 1.5));
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

ToggleRow* themeRow(RowPlace place, QWidget* parent) {
  const bool dark = ui::AppTheme::themeType() == ui::ThemeType::dark;
  const QString name = place == RowPlace::drawer ? QStringLiteral("drawerThemeRow") : QStringLiteral("settingsThemeRow");
  auto* row = new ToggleRow(themeToggleRow(dark, place), ui::CustomTheme::occur(), name, parent);
  QObject::connect(row, &QAbstractButton::clicked, row, [] { changeTheme(); });
  return row;
}

ToggleRow* directionRow(RowPlace place, QWidget* parent) {
  const QString name =
      place == RowPlace::drawer ? QStringLiteral("drawerDirectionRow") : QStringLiteral("settingsDirectionRow");
  auto* row = new ToggleRow(directionToggleRow(ui::AppTheme::textDirection()), ui::CustomTheme::skyBlue(), name, parent);
  QObject::connect(row, &QAbstractButton::clicked, row, [] { changeDirection(); });
  return row;
}

}  // namespace shell
