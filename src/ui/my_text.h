#pragma once

#include "my_text_type.h"
#include "text_style.h"

#include <QColor>
#include <QLabel>

#include <optional>

namespace ui {

enum class TextOverflow { clip, ellipsis };

// The optional settings of a MyText; each named form fixes some of them.
struct MyTextOptions {
  std::optional<QColor> color = std::nullopt;
  std::optional<int> fontWeight = std::nullopt;  // kit weight 100..900
  bool muted = false;
  bool xMuted = false;
  std::optional<double> letterSpacing = std::nullopt;
  std::optional<double> height = std::nullopt;
  std::optional<double> fontSize = std::nullopt;
  std::optional<Qt::Alignment> textAlign = std::nullopt;
  std::optional<int> maxLines = std::nullopt;
  std::optional<TextOverflow> overflow = std::nullopt;
};

// A text of one role of the type scale in the application font.
class MyText : public QLabel {
  Q_OBJECT
 public:
  // The plain form: bodyMedium.
  MyText(const QString& text, MyTextOptions options = {}, QWidget* parent = nullptr);
  MyText(const QString& text, MyTextType type, MyTextOptions options, QWidget* parent = nullptr);

  static MyText* bodyLarge(const QString& text, MyTextOptions options = {});
  static MyText* bodyMedium(const QString& text, MyTextOptions options = {});
  static MyText* bodySmall(const QString& text, MyTextOptions options = {});
  static MyText* displaySmall(const QString& text, MyTextOptions options = {});  // weight 700, centred
  static MyText* labelLarge(const QString& text, MyTextOptions options = {});
  static MyText* labelMedium(const QString& text, int fontWeight, MyTextOptions options = {});
  static MyText* labelSmall(const QString& text, const QColor& color, MyTextOptions options = {});  // 500, one line, ellipsis
  static MyText* titleLarge(const QString& text, int fontWeight, MyTextOptions options = {});
  static MyText* titleMedium(const QString& text, int fontWeight, MyTextOptions options = {});
  static MyText* titleSmall(const QString& text, int fontWeight, MyTextOptions options = {});

  // The style a text of `type` with `options` is drawn with; the colour
  // defaults to `defaultColor` (the on-surface colour of the base theme).
  static TextStyle resolveStyle(MyTextType type, const MyTextOptions& options, const QColor& defaultColor);
  static TextStyle resolveStyle(MyTextType type, const MyTextOptions& options);

  // The drawn alignment: leading and trailing (Qt's AlignLeft and AlignRight
  // without AlignAbsolute) follow the layout direction, not the text's script;
  // no vertical part means vertically centred.
  static Qt::Alignment resolveAlignment(std::optional<Qt::Alignment> align, Qt::LayoutDirection direction);

  MyTextType type() const { return _type; }
  const MyTextOptions& options() const { return _options; }
  const TextStyle& textStyle() const { return _style; }
  QString fullText() const { return _text; }
  // Shows another text in the same style (and names it for screen readers);
  // the same text again changes nothing.
  void setFullText(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  static MyText* withWeight(const QString& text, MyTextType type, int fontWeight, MyTextOptions options);
  void applyStyle();
  // The height for maxLines lines and the shown text, from the font in force.
  void followFont();
  void updateShownText();
  bool singleLine() const;

  QString _text;
  MyTextType _type;
  MyTextOptions _options;
  TextStyle _style;
};

}  // namespace ui
