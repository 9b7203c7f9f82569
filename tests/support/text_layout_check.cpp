/*
 * Walks a window's visible widgets, works out where each one's text falls and reports texts that
 * do not fit, are cut off or overlap. One pass collects, for each text, its whole box and the part
 * really drawn, both in window coordinates; the public functions either return the drawn parts or
 * judge them. The whole box serves to find a widget that cuts the text, the drawn part to find
 * overlaps. Label boxes are computed by following QLabel's own layout rules, so the widgets must
 * already have their final sizes.
 */
#include "support/text_layout_check.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace testsupport {

namespace {

// `none` marks a widget without a text of its own to check, such as a picture label or a plain
// container.
enum class Kind { none, label, button, field };

// The order of the casts matters: a QToolButton is also a QAbstractButton, and tested later an
// icon-only one would count for a text it does not draw. Fields count even when empty.
Kind kindOf(const QWidget* w) {
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    return label->text().isEmpty() ? Kind::none : Kind::label;
  }
  if (const auto* tool = qobject_cast<const QToolButton*>(w)) {
    return tool->toolButtonStyle() == Qt::ToolButtonIconOnly || tool->text().isEmpty() ? Kind::none : Kind::button;
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
    return button->text().isEmpty() ? Kind::none : Kind::button;
  }
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
      qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
      qobject_cast<const QComboBox*>(w)) {
    return Kind::field;
  }
  return Kind::none;
}

// mapTo needs `window` to be an ancestor of `w`, so the window itself is answered apart.
QRect inWindow(const QWidget* w, const QWidget* window) {
  return w == window ? w->rect() : QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// The part of `rect` (in the window) that the widgets around `w` leave shown.
QRect cutByAncestors(QRect rect, const QWidget* w, const QWidget* window) {
  // The window is itself the last to cut, so the loop stops after it and not before.
  for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
    rect &= inWindow(a, window);
    if (a == window) break;
  }
  return rect;
}

// A scroll area's viewport is its direct child, so looking at the parent is enough.
bool isScrollView(const QWidget* w) {
  const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
  return area && area->viewport() == w;
}

// Lies within a text field or a text already counted (a combo box's editor).
bool insideText(const QWidget* w, const QWidget* window) {
  for (const QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget()) {
    if (kindOf(a) != Kind::none) return true;
  }
  return false;
}

// The "&" that marks a button's shortcut key is not drawn as a character, so "S&ave" is measured
// as "Save".
QString plainText(const QString& text) {
  QString plain = text;
  plain.remove(QLatin1Char('&'));
  return plain;
}

// Rich text holds markup that QFontMetrics would measure as if it were drawn, so its width is
// handled apart.
bool isRich(const QLabel* label) {
  return label->textFormat() == Qt::RichText ||
         (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// Where `label` draws its text: its contents less its margin and, on the
// aligned sides, its indent (half an "x" for a framed label without one).
QRect textArea(const QLabel* label) {
  QRect area = label->contentsRect();
  const int margin = label->margin();
  area.adjust(margin, margin, -margin, -margin);
  int indent = label->indent();
  // With an "x" 8 wide and a margin of 1 the indent is 8 / 2 - 1 = 3. An unframed label without an
  // indent keeps its negative value and is not moved in.
  if (indent < 0 && label->frameWidth() > 0) indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin;
  if (indent > 0) {
    // Resolves leading and trailing alignment to left and right, so that the indent goes to the
    // proper side in a right-to-left layout.
    const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    if (align & Qt::AlignLeft) area.setLeft(area.left() + indent);
    if (align & Qt::AlignRight) area.setRight(area.right() - indent);
    if (align & Qt::AlignTop) area.setTop(area.top() + indent);
    if (align & Qt::AlignBottom) area.setBottom(area.bottom() - indent);
  }
  return area;
}

// The box the text of `label` takes, placed in its text area by its
// alignment (in the label's coordinates; it may reach beyond the label).
QRect labelTextBox(const QLabel* label) {
  const QRect contents = textArea(label);
  const QMargins margins = label->contentsMargins();
  // The label's own measure, less what it adds around the text.
  const int height = label->heightForWidth(label->width()) - margins.top() - margins.bottom() -
                     (label->contentsRect().height() - contents.height());
  // Rich text keeps the full width of the area, so a rich label can only be found too low, not too
  // narrow.
  int width = contents.width();
  if (!isRich(label)) {
    const QFontMetrics metrics(label->font());
    const int flags = Qt::TextExpandTabs | (label->wordWrap() ? Qt::TextWordWrap : 0);
    // Unwrapped text is measured in a box wide enough not to limit it, to get its natural width.
    // Wrapped text gets the real width, and a single word longer than that still comes out wider.
    width = metrics.boundingRect(QRect(0, 0, label->wordWrap() ? contents.width() : 1 << 20, 1 << 20), flags,
                                 label->text())
                .width();
  }
  // A text larger than its area reaches out by its alignment: 120 wide and centred in 100, it
  // starts 10 to the left.
  return QStyle::alignedRect(label->layoutDirection(), label->alignment(), QSize(width, height), contents);
}

QString describe(const QWidget* w, const QString& text) {
  QString shown = text.simplified();
  // The cut text is 40 characters long with its ellipsis, which keeps a report to one readable
  // line.
  if (shown.size() > 40) shown = shown.left(39) + QChar(0x2026);
  const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
  return QStringLiteral("%1 \"%2\"").arg(name, shown);
}

QString rectText(const QRect& r) {
  return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString textOf(const QWidget* w) {
  if (const auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return plainText(button->text());
  // An empty field shows its placeholder, so that is the text reported.
  if (const auto* line = qobject_cast<const QLineEdit*>(w)) return line->text().isEmpty() ? line->placeholderText() : line->text();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) {
    return plain->toPlainText().isEmpty() ? plain->placeholderText() : plain->toPlainText();
  }
  return w->accessibleName();
}

// What `w` needs beyond its box, empty when its text fits.
QString fitProblem(const QWidget* w) {
  // The casts go from special to general, as check boxes and radio buttons are also
  // QAbstractButtons. A field other than a line edit has no fit check and falls through to the
  // empty answer.
  const QFontMetrics metrics(w->font());
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    const QRect contents = textArea(label);
    const QRect box = labelTextBox(label);
    // One pixel of excess is allowed, for rounding in the font's measures.
    if (box.height() > contents.height() + 1 || box.width() > contents.width() + 1) {
      return QStringLiteral("needs %1x%2 in %3x%4")
          .arg(box.width())
          .arg(box.height())
          .arg(contents.width())
          .arg(contents.height());
    }
    return {};
  }
  if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
    // The size hint includes the indicator beside the text, which the text's width alone would
    // miss.
    const QSize hint = w->sizeHint();
    if (hint.width() > w->width() + 1 || metrics.height() > w->height()) {
      return QStringLiteral("needs %1x%2 in %3x%4").arg(hint.width()).arg(hint.height()).arg(w->width()).arg(w->height());
    }
    return {};
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
    // Counts the bare text and, with an icon, the icon and a gap of 4, but no padding. A button is
    // reported only when these exceed its whole width.
    int width = metrics.horizontalAdvance(plainText(button->text()));
    if (!button->icon().isNull()) width += button->iconSize().width() + 4;
    if (width > w->width() || metrics.height() > w->height()) {
      return QStringLiteral("needs %1x%2 in %3x%4").arg(width).arg(metrics.height()).arg(w->width()).arg(w->height());
    }
    return {};
  }
  // Only the height is checked, since a line edit scrolls a long text sideways.
  if (qobject_cast<const QLineEdit*>(w) && metrics.height() > w->height()) {
    return QStringLiteral("a field %1 high for text %2 high").arg(w->height()).arg(metrics.height());
  }
  return {};
}

// The widget around `w`, short of a scroll area's view, that cuts off part
// of `box` (in the window); null when none does.
const QWidget* cuttingAncestor(const QRect& box, const QWidget* w, const QWidget* window) {
  for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
    // Tested before the cut, as a view may hide part of its content. Widgets between the text and
    // the view have been checked by then; those outside it are not looked at.
    if (isScrollView(a)) return nullptr;
    if (!inWindow(a, window).contains(box)) return a;
    if (a == window) break;
  }
  return nullptr;
}

struct Found {
  ShownText shown;
  QRect box;  // the whole text's box in the window, before any cut
};

std::vector<Found> findTexts(const QWidget* window) {
  std::vector<Found> found;
  const QList<QWidget*> widgets = window->findChildren<QWidget*>();
  for (const QWidget* w : widgets) {
    // findChildren also returns the content of dialogs and popups that are children of this window
    // but windows of their own.
    if (w->window() != window->window() || !w->isVisible()) continue;
    const Kind kind = kindOf(w);
    if (kind == Kind::none || insideText(w, window)) continue;
    QRect box = inWindow(w, window);
    QRect drawn = box;
    if (kind == Kind::label) {
      const QRect text = labelTextBox(static_cast<const QLabel*>(w));
      box = text.translated(box.topLeft());
      // `box` has moved by now, so the label's place is taken from `drawn`. For a label 100x24 at
      // (50,20) with its text at (-10,4 120x16), `box` is (40,24 120x16) and `drawn` (50,24
      // 100x16).
      drawn = (text & w->rect()).translated(drawn.topLeft());  // drawing stays within the label
    }
    // Shown at all: a text squeezed to nothing where its place is in view still counts.
    const QRect place = inWindow(w, window);
    // An empty rectangle intersects nothing, so a side of 0 is raised to 1 for this test. The text
    // is then kept, though its drawn part may be empty, and its fit is still checked.
    if (cutByAncestors(QRect(place.topLeft(), place.size().expandedTo(QSize(1, 1))), w, window).isEmpty()) continue;
    drawn = cutByAncestors(drawn, w, window);
    found.push_back({{w, textOf(w), drawn}, box});
  }
  return found;
}

}  // namespace

std::vector<ShownText> shownTexts(const QWidget* window) {
  std::vector<ShownText> texts;
  for (const Found& f : findTexts(window)) texts.push_back(f.shown);
  return texts;
}

QStringList textLayoutProblems(const QWidget* window) {
  QStringList problems;
  const std::vector<Found> texts = findTexts(window);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const ShownText& a = texts[i].shown;
    const QString fit = fitProblem(a.widget);
    if (!fit.isEmpty()) problems << describe(a.widget, a.text) + QStringLiteral(" does not fit: ") + fit;
    // The box is first limited to the widget's own rectangle, so a text too large for its label is
    // left to the fit check and not also blamed on a widget around it.
    if (const QWidget* cut = cuttingAncestor(texts[i].box & inWindow(a.widget, window), a.widget, window)) {
      problems << describe(a.widget, a.text) + QStringLiteral(" ") + rectText(texts[i].box) +
                      QStringLiteral(" is cut off by ") + describe(cut, QString()) + QStringLiteral(" ") +
                      rectText(inWindow(cut, window));
    }
    // Starting after `i` compares each pair once.
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      const ShownText& b = texts[j].shown;
      if (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget)) continue;
      const QRect both = a.drawn & b.drawn;
      // Boxes that share a single row or column of pixels pass: two texts 16 high at y 0 and 15
      // share one row, at y 0 and 14 they share two and are reported.
      if (both.width() > 1 && both.height() > 1) {
        problems << describe(a.widget, a.text) + QStringLiteral(" ") + rectText(a.drawn) + QStringLiteral(" overlaps ") +
                        describe(b.widget, b.text) + QStringLiteral(" ") + rectText(b.drawn);
      }
    }
  }
  return problems;
}

}  // namespace testsupport
