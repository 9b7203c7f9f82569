/*
 * Drives real widgets the way a user does, with mouse, keyboard, resizing and theme changes, and
 * reads back their look, size, text and accessible name. Tests that depend on real geometry or
 * painting show the widget and wait until it is exposed, since layouts and elided texts are
 * settled only then. The text layout checker that the page tests rely on is itself tested here, on
 * a window with faults placed on purpose.
 */
#include "ui/app_theme.h"
#include "ui/loading_effect.h"
#include "ui/my_button.h"
#include "ui/my_card.h"
#include "ui/my_container.h"
#include "ui/my_text.h"
#include "ui/shimmer.h"

#include "support/run_task.h"
#include "support/text_layout_check.h"
#include "theme_fixture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

using namespace ui;
using uitest::UiTest;

TEST_F(UiTest, ButtonWithoutActionCannotBePressed) {
  AppTheme::initTextStyle();
  // The empty function in place of an action disables the button, so the click has nothing to run.
  // Its accessible name comes from the label, not from the object name.
  MyButton button(QColor("#3C4EC5"), MyText::bodyMedium("Guardar"), {}, QMargins(16, 12, 16, 12), 4, 2);
  button.setObjectName("saveButton");
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_FALSE(button.isEnabled());
  EXPECT_EQ(button.accessibleName(), "Guardar");
  const ButtonLook look = button.currentLook();
  EXPECT_EQ(look.background.alpha(), 100);
  EXPECT_EQ(look.elevation, 0);
}

TEST_F(UiTest, ButtonRunsItsActionByMouseAndKeyboard) {
  int pressed = 0;
  MyButton button(QColor("#3C4EC5"), MyText::bodyMedium("Cobrar"), [&] { ++pressed; }, QMargins(16, 12, 16, 12), 8, 2);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  // Press and release are sent apart so that the look can be read while the button is down: the
  // base elevation of 2 plus 2 for pressed.
  QTest::mousePress(&button, Qt::LeftButton);
  EXPECT_EQ(button.currentLook().elevation, 4);
  QTest::mouseRelease(&button, Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
  button.setFocus();
  QTest::keyClick(&button, Qt::Key_Space);
  EXPECT_EQ(pressed, 2);
  EXPECT_EQ(button.currentLook().background.alpha(), 255);
}

TEST_F(UiTest, BlockButtonTakesTheWholeRow) {
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  layout->setContentsMargins(10, 0, 10, 0);
  MyButton* block = MyButton::block(QColor("#1C8C8C"), MyText::bodyMedium("Pagar"), [] {}, 4, 0);
  layout->addWidget(block);
  row.resize(400, 80);
  row.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
  EXPECT_TRUE(block->isBlock());
  EXPECT_EQ(block->padding(), QMargins(24, 16, 24, 16));
  // The row is 400 wide and its layout keeps 10 on each side, which leaves 380.
  EXPECT_EQ(block->width(), 380);

  MyButton* natural = new MyButton(QColor("#1C8C8C"), MyText::bodyMedium("Pagar"), [] {}, QMargins(16, 12, 16, 12), 4, 0);
  layout->addWidget(natural);
  // A widget added to a visible parent's layout is shown by a queued call, so events have to run
  // before the layout is activated and the width is read.
  QTest::qWait(0);
  layout->activate();
  EXPECT_EQ(natural->width(), natural->sizeHint().width());
}

TEST_F(UiTest, ContainerTapTarget) {
  int taps = 0;
  MyContainerOptions options;
  options.onTap = [&] { ++taps; };
  options.width = 120;
  options.margin = QMargins(4, 4, 4, 4);
  MyContainer box(MyText::bodyMedium("Cliente"), options);
  box.setObjectName("customerChip");
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  // The width of 120 applies inside the margin, and 4 on each side makes the whole widget 128.
  EXPECT_EQ(box.width(), 128);
  EXPECT_EQ(box.accessibleName(), "Cliente");
  EXPECT_EQ(box.focusPolicy(), Qt::StrongFocus);
  QTest::mouseClick(&box, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  // The click on the content reaches the box too.
  QTest::mouseClick(box.content(), Qt::LeftButton);
  EXPECT_EQ(taps, 2);
  box.setFocus();
  QTest::keyClick(&box, Qt::Key_Return);
  EXPECT_EQ(taps, 3);

  MyContainer plain(MyText::bodyMedium("Texto"));
  // Without onTap the box is no tap target and stays out of the tab order.
  EXPECT_EQ(plain.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(plain.layout()->contentsMargins(), QMargins(16, 16, 16, 16));
}

TEST_F(UiTest, ContainerAndCardFollowTheThemeWhenDrawn) {
  MyContainer box;
  MyCard card(MyText::bodyMedium("Venta"), 16);
  EXPECT_EQ(box.decoration().fill, AppTheme::lightTheme().cardColor);
  EXPECT_EQ(card.decoration().border->color, AppTheme::lightTheme().dividerColor);
  // Both widgets were made under the light theme. Their decoration is worked out from the theme in
  // force at each call, so the new colours show without rebuilding them.
  AppTheme::changeTheme(ThemeType::dark);
  EXPECT_EQ(box.decoration().fill, AppTheme::darkTheme().cardColor);
  EXPECT_EQ(card.decoration().border->color, AppTheme::darkTheme().dividerColor);
  // The padding of 16 plus the border's width of 1, which keeps the content off the border.
  EXPECT_EQ(card.layout()->contentsMargins(), QMargins(17, 17, 17, 17));
}

TEST_F(UiTest, SingleLineTextElides) {
  std::unique_ptr<MyText> label(MyText::labelSmall("Una etiqueta bastante larga", QColor("#000000")));
  label->setFixedWidth(60);
  label->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(label.get()));
  // text() holds what is drawn, shortened to the width, while fullText() and the accessible name
  // keep the whole string for readers.
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
  EXPECT_EQ(label->fullText(), "Una etiqueta bastante larga");
  EXPECT_EQ(label->accessibleName(), "Una etiqueta bastante larga");
}

TEST_F(UiTest, TwoLineTextEndsInAnEllipsisWhenItGoesOn) {
  const QString longText = QStringLiteral("Leche entera de vaca en cartón de un litro con vitaminas añadidas y más");
  std::unique_ptr<MyText> label(MyText::bodyMedium(longText, {.maxLines = 2, .overflow = TextOverflow::ellipsis}));
  label->setFixedWidth(120);
  label->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(label.get()));
  // The wrapped lines are stored in text() with line breaks between them, so each can be measured
  // on its own against the width of 120.
  const QStringList lines = label->text().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2) << label->text().toStdString();
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << label->text().toStdString();
  const QFontMetrics metrics(label->font());
  for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), 120) << line.toStdString();
  EXPECT_EQ(label->accessibleName(), longText);

  // Wide enough: the whole text, no ellipsis.
  label->setFixedWidth(2000);
  // The ellipsis is not lasting: the text is laid out again from the full string once there is
  // room.
  QCoreApplication::processEvents();
  EXPECT_EQ(label->text(), longText);
}

TEST_F(UiTest, TheTextCheckerFindsOverlapsAndCutTextsButNotScrolledOnes) {
  QWidget window;
  window.resize(300, 200);
  auto* a = new QLabel(QStringLiteral("Primero"), &window);
  auto* b = new QLabel(QStringLiteral("Segundo"), &window);
  a->setGeometry(10, 10, 100, 20);
  b->setGeometry(40, 15, 100, 20);  // over the first one
  auto* low = new QLabel(QStringLiteral("Una línea"), &window);
  low->setGeometry(10, 100, 100, 4);  // lower than its text
  auto* panel = new QWidget(&window);
  panel->setGeometry(200, 100, 60, 30);
  auto* wide = new QLabel(QStringLiteral("Ancho"), panel);
  // The panel is 60 wide and the label starts at 40, so only 20 of its pixels are inside.
  wide->setGeometry(40, 0, 100, 20);  // its text reaches beyond the panel
  // A scroll area's view may cut its texts: one out of view, one half in view.
  auto* scroll = new QScrollArea(&window);
  scroll->setGeometry(10, 140, 150, 50);
  auto* content = new QWidget();
  content->resize(100, 400);
  auto* inView = new QLabel(QStringLiteral("En parte"), content);
  // The view is at most 50 high, so a label from y 40 to 60 is about half visible. The one at 300
  // is wholly below the view until it is scrolled.
  inView->setGeometry(0, 40, 100, 20);
  auto* below = new QLabel(QStringLiteral("Abajo"), content);
  below->setGeometry(0, 300, 100, 20);
  scroll->setWidget(content);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  const QStringList problems = testsupport::textLayoutProblems(&window);
  // The checker's messages put each text in quotes, so this picks the ones that name the given
  // text.
  const auto about = [&](const QString& text) {
    return problems.filter(QStringLiteral("\"") + text + QLatin1Char('"'));
  };
  // One overlapping pair must give one message, not one for each label. This is an ASSERT because
  // the next line reads the first entry.
  ASSERT_EQ(about("Primero").size(), 1) << problems.join('\n').toStdString();
  EXPECT_TRUE(about("Primero").at(0).contains("overlaps")) << problems.join('\n').toStdString();
  EXPECT_TRUE(about("Una línea").join(' ').contains("does not fit")) << problems.join('\n').toStdString();
  EXPECT_TRUE(about("Ancho").join(' ').contains("cut off")) << problems.join('\n').toStdString();
  EXPECT_TRUE(about("En parte").isEmpty()) << problems.join('\n').toStdString();
  EXPECT_TRUE(about("Abajo").isEmpty()) << problems.join('\n').toStdString();
  QStringList shown;
  for (const auto& text : testsupport::shownTexts(&window)) shown << text.text;
  // A partly visible text counts as shown, one scrolled out of view does not.
  EXPECT_TRUE(shown.contains("En parte"));
  EXPECT_FALSE(shown.contains("Abajo"));
}

TEST_F(UiTest, ATwoLineTextFollowsAFontEnlargedAfterItIsMade) {
  // The page frame's text scale enlarges a text's font once the text is in
  // the page, after it was made; both of its lines stay whole.
  const QString address = QStringLiteral("Av. 9 de Octubre 1200 y Pichincha, edificio Centro Comercial");
  for (const auto overflow : {std::optional<TextOverflow>(), std::optional<TextOverflow>(TextOverflow::ellipsis)}) {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* text = MyText::bodySmall(address, {.maxLines = 2, .overflow = overflow});
    column->addWidget(text);
    column->addWidget(MyText::bodySmall(QStringLiteral("ID: 0911")));
    column->addStretch(1);
    QFont larger = text->font();
    // Multiplies before dividing, so 12 becomes 18. This needs a font sized in pixels, as
    // pixelSize() is -1 for one sized in points.
    larger.setPixelSize(larger.pixelSize() * 3 / 2);
    text->setFont(larger);
    const QFontMetrics metrics(larger);
    // Wide enough for the text on two lines of the larger font.
    page.setFixedSize(metrics.horizontalAdvance(address) * 3 / 5 + 40, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QCoreApplication::processEvents();
    // Measures the height that the wrapped text needs at the label's real width; 1000 is just a
    // height that it will not reach. The label must be at least that high, or its second line
    // would be cut.
    const QRect lines = metrics.boundingRect(QRect(0, 0, text->contentsRect().width(), 1000), Qt::TextWordWrap,
                                             text->text());
    EXPECT_GT(lines.height(), metrics.lineSpacing()) << "two lines";
    EXPECT_GE(text->contentsRect().height(), lines.height());
    // The text fits, so even the ellipsis variant must leave it unchanged.
    EXPECT_EQ(text->text(), address);
    EXPECT_EQ(testsupport::textLayoutProblems(&page), QStringList());
  }
}

TEST_F(UiTest, CartLoadingScreenShimmers) {
  std::unique_ptr<QWidget> screen(LoadingEffect::getCartLoadingScreen());
  const auto shimmers = screen->findChildren<Shimmer*>();
  ASSERT_EQ(shimmers.size(), 2);
  EXPECT_EQ(screen->findChildren<SkeletonShape*>().size(), 12);
  screen->resize(480, 400);
  screen->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
  const double first = shimmers[0]->phase();
  // Polls for up to two seconds until the phase moves, so the test does not depend on the exact
  // timing of the animation.
  EXPECT_TRUE(testsupport::waitUntil([&] { return shimmers[0]->phase() != first; }, 2000));
}

TEST_F(UiTest, TextInsideAButtonKeepsItsColour) {
  MyButton button(QColor("#FF0000"), MyText::bodyMedium("GGGG", {.color = QColor("#FFFFFF")}), [] {},
                  QMargins(16, 12, 16, 12), 4, 0);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  const QImage image = button.grab().toImage();
  int white = 0;
  for (int y = 0; y < image.height(); ++y) {
    // Pure red has a gray value of 87, so the background does not count; white glyph pixels reach
    // 255.
    for (int x = 0; x < image.width(); ++x) white += qGray(image.pixel(x, y)) > 240 ? 1 : 0;
  }
  EXPECT_GT(white, 10);
}

// The text has two lines, so doubling the line height must make the label more than half as high
// again.
TEST_F(UiTest, LineHeightFactorSpreadsTheLines) {
  const QString text = QStringLiteral("uno <b>dos</b>\ntres");
  std::unique_ptr<MyText> plain(MyText::bodyMedium(text));
  std::unique_ptr<MyText> spaced(MyText::bodyMedium(text, {.height = 2.0}));
  EXPECT_GT(spaced->sizeHint().height(), plain->sizeHint().height() * 3 / 2);
  EXPECT_EQ(spaced->fullText(), text);
  EXPECT_EQ(spaced->accessibleName(), text);
  // The spaced text is held as markup, so its own angle brackets have to be escaped or "<b>" would
  // turn into formatting. fullText() still returns the string as it was given.
  EXPECT_TRUE(spaced->text().contains("&lt;b&gt;"));
}
