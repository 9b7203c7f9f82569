#include "my_text.h"

#include "app_theme.h"
#include "my_text_style.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ui {

MyText::MyText(const QString& text, MyTextOptions options, QWidget* parent)
    : MyText(text, MyTextType::bodyMedium, std::move(options), parent) {}

MyText::MyText(const QString& text, MyTextType type, MyTextOptions options, QWidget* parent)
    : QLabel(parent), _text(text), _type(type), _options(std::move(options)) {
  setTextFormat(Qt::PlainText);
  // The text starts at the edge of the contents, also when a style sheet
  // gives the label a frame (a badge's padding): its size and its elision
  // count on that.
  setIndent(0);
  applyStyle();
}

MyText* MyText::bodyLarge(const QString& text, MyTextOptions o) { return new MyText(text, MyTextType::bodyLarge, o); }
MyText* MyText::bodyMedium(const QString& text, MyTextOptions o) { return new MyText(text, MyTextType::bodyMedium, o); }
MyText* MyText::bodySmall(const QString& text, MyTextOptions o) { return new MyText(text, MyTextType::bodySmall, o); }
MyText* MyText::labelLarge(const QString& text, MyTextOptions o) { return new MyText(text, MyTextType::labelLarge, o); }

MyText* MyText::withWeight(const QString& text, MyTextType type, int fontWeight, MyTextOptions o) {
  o.fontWeight = fontWeight;
  return new MyText(text, type, std::move(o));
}

MyText* MyText::displaySmall(const QString& text, MyTextOptions o) {
  o.fontWeight = 700;
  o.textAlign = Qt::AlignCenter;
  return new MyText(text, MyTextType::displaySmall, o);
}

MyText* MyText::labelMedium(const QString& text, int fontWeight, MyTextOptions o) {
  return withWeight(text, MyTextType::labelMedium, fontWeight, std::move(o));
}

MyText* MyText::labelSmall(const QString& text, const QColor& color, MyTextOptions o) {
  o.color = color;
  o.fontWeight = 500;
  o.maxLines = 1;
  o.overflow = TextOverflow::ellipsis;
  return new MyText(text, MyTextType::labelSmall, o);
}

MyText* MyText::titleLarge(const QString& text, int fontWeight, MyTextOptions o) {
  return withWeight(text, MyTextType::titleLarge, fontWeight, std::move(o));
}

MyText* MyText::titleMedium(const QString& text, int fontWeight, MyTextOptions o) {
  return withWeight(text, MyTextType::titleMedium, fontWeight, std::move(o));
}

MyText* MyText::titleSmall(const QString& text, int fontWeight, MyTextOptions o) {
  return withWeight(text, MyTextType::titleSmall, fontWeight, std::move(o));
}

TextStyle MyText::resolveStyle(MyTextType type, const MyTextOptions& o, const QColor& defaultColor) {
  StyleRequest r;
  r.color = o.color;
  r.fontWeight = o.fontWeight;
  if (!r.fontWeight) {
    const auto& weights = MyTextStyle::defaultTextFontWeight();
    auto it = weights.find(type);
    r.fontWeight = it != weights.end() ? it->second : 500;
  }
  r.letterSpacing = o.letterSpacing;
  if (!r.letterSpacing) {
    const auto& spacing = MyTextStyle::defaultLetterSpacing();
    auto it = spacing.find(type);
    r.letterSpacing = it != spacing.end() ? it->second : 0.15;
  }
  r.fontSize = o.fontSize.value_or(MyTextStyle::defaultTextSize(type));
  r.height = o.height;
  r.muted = o.muted;
  r.wordSpacing = 0.0;
  r.xMuted = o.xMuted;
  return MyTextStyle::getStyle(r, defaultColor);
}

TextStyle MyText::resolveStyle(MyTextType type, const MyTextOptions& options) {
  return resolveStyle(type, options, AppTheme::theme().colorScheme.onSurface);
}

Qt::Alignment MyText::resolveAlignment(std::optional<Qt::Alignment> align, Qt::LayoutDirection direction) {
  const Qt::Alignment a = align.value_or(Qt::AlignLeading | Qt::AlignVCenter);
  Qt::Alignment vertical = a & Qt::AlignVertical_Mask;
  if (!vertical) vertical = Qt::AlignVCenter;
  Qt::Alignment horizontal = a & Qt::AlignHorizontal_Mask;
  if (!(horizontal & Qt::AlignAbsolute)) {
    const bool rtl = direction == Qt::RightToLeft;
    if (horizontal & Qt::AlignLeft) {
      horizontal = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    } else if (horizontal & Qt::AlignRight) {
      horizontal = (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
    } else if (!horizontal) {
      horizontal = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    }
  }
  return horizontal | vertical;
}

bool MyText::singleLine() const { return _options.maxLines && *_options.maxLines == 1; }

void MyText::applyStyle() {
  _style = resolveStyle(_type, _options);
  setFont(_style.toFont(font()));
  QPalette p = palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::WindowText, _style.color);
    p.setColor(group, QPalette::Text, _style.color);
    p.setColor(group, QPalette::ButtonText, _style.color);
  }
  setPalette(p);
  // Inside a button the inherited role would be ButtonText.
  setForegroundRole(QPalette::WindowText);
  setAlignment(resolveAlignment(_options.textAlign, layoutDirection()));
  setWordWrap(!singleLine());
  setAccessibleName(_text);
  followFont();
}

void MyText::followFont() {
  // The lines' room comes from the font in force: the page frame's text scale
  // enlarges the font after the text is made.
  if (_options.maxLines && *_options.maxLines > 1) {
    // Measured as the label lays its lines out.
    const QStringList lines(*_options.maxLines, QStringLiteral("Hg"));
    const int height = QFontMetrics(font())
                           .boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::TextWordWrap, lines.join(QLatin1Char('\n')))
                           .height();
    const double factor = std::max(1.0, _style.height.value_or(1.0));
    setMaximumHeight(static_cast<int>(std::ceil(height * factor)) + contentsMargins().top() +
                     contentsMargins().bottom());
  }
  updateShownText();
  updateGeometry();
}

namespace {

// `text` cut to `maxLines` lines of `width` as a word-wrapped label lays it
// out, the last line ending in "…" when the text goes on.
QString elideLines(const QString& text, const QFont& font, int width, int maxLines) {
  QString flat = text;
  flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(flat, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  int cut = -1;  // where the last shown line starts, when the text is longer
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (lines.size() == maxLines - 1) {
      if (line.textStart() + line.textLength() < flat.size()) cut = line.textStart();
      break;
    }
    lines << flat.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  if (cut < 0) return text;
  QString rest = flat.mid(cut);
  rest.replace(QChar::LineSeparator, QLatin1Char(' '));
  // The last line as the label wraps it: an elided line that fills the width
  // to the last pixel may still break in two there.
  const QFontMetrics metrics(font);
  QString last;
  for (int room = width; room > 0; --room) {
    last = metrics.elidedText(rest, Qt::ElideRight, room);
    if (metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, last).height() < metrics.lineSpacing() * 3 / 2) break;
  }
  for (QString& shown : lines) {
    shown.replace(QChar::LineSeparator, QString());
    while (shown.endsWith(QLatin1Char(' '))) shown.chop(1);
  }
  lines << last;
  return lines.join(QLatin1Char('\n'));
}

// Cut to its lines with "…" at the end of the last (maxLines and ellipsis given).
bool elides(const MyTextOptions& options) {
  return options.overflow == TextOverflow::ellipsis && options.maxLines && *options.maxLines >= 1;
}

}  // namespace

void MyText::updateShownText() {
  if (singleLine() && _options.overflow == TextOverflow::ellipsis) {
    setTextFormat(Qt::PlainText);
    setText(QFontMetrics(font()).elidedText(_text, Qt::ElideRight, std::max(0, contentsRect().width())));
    return;
  }
  // Two or more lines with an ellipsis: the last line shown ends in "…".
  const int width = contentsRect().width();
  const QString shown = elides(_options) && width > 0 ? elideLines(_text, font(), width, *_options.maxLines) : _text;
  if (_style.height && !singleLine()) {
    // A line-height factor needs the rich-text layout; the text itself stays literal.
    setTextFormat(Qt::RichText);
    QString escaped = shown.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    setText(QStringLiteral("<div style=\"line-height:%1%\">%2</div>").arg(qRound(*_style.height * 100)).arg(escaped));
  } else {
    setTextFormat(Qt::PlainText);
    setText(shown);
  }
}

QSize MyText::sizeHint() const {
  if (!singleLine()) return QLabel::sizeHint();
  const QFontMetrics fm(font());
  const QMargins m = contentsMargins();
  return QSize(fm.horizontalAdvance(_text) + m.left() + m.right() + 1, fm.height() + m.top() + m.bottom());
}

void MyText::setFullText(const QString& text) {
  if (text == _text) return;
  _text = text;
  setAccessibleName(_text);
  updateShownText();
  if (singleLine()) updateGeometry();  // its size hint follows the full text
}

QSize MyText::minimumSizeHint() const {
  if (!singleLine()) return QLabel::minimumSizeHint();
  const QFontMetrics fm(font());
  return QSize(fm.horizontalAdvance(QStringLiteral("…")), fm.height());
}

void MyText::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange) setAlignment(resolveAlignment(_options.textAlign, layoutDirection()));
  if (event->type() == QEvent::FontChange) followFont();
}

void MyText::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  if (singleLine() || (elides(_options) && event->size().width() != event->oldSize().width())) updateShownText();
}

}  // namespace ui
