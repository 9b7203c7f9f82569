#include "ui/hidden_text.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>

namespace ui {

namespace {

constexpr const char* kBulletStyled = "vxBulletMask";

// The application's style with "•" as the mask character. A style sheet rule
// (lineedit-password-character) would do the same, but a field keeps the
// rules of its first sheet until it is shown, and the fields that hide text
// have sheets of their own already.
class BulletMaskStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return 0x2022;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// One for every field; the application deletes it.
QStyle* bulletMaskStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new BulletMaskStyle();
    style->setParent(qApp);
  }
  return style;
}

}  // namespace

void setTextHidden(QLineEdit* field, bool hidden) {
  if (!field->property(kBulletStyled).toBool()) {
    field->setProperty(kBulletStyled, true);
    field->setStyle(bulletMaskStyle());
  }
  field->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
}

}  // namespace ui
