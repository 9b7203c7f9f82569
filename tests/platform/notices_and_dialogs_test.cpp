#include "platform/dialog_prompter.h"
#include "platform/toast_notices.h"

#include "support/run_task.h"
#include "support/temp_home.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testsupport::HomeTest;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// The prompter's dialog on screen, if any.
QDialog* openDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == "dialog") return d;
  }
  return nullptr;
}

}  // namespace

TEST_F(HomeTest, NoticeShowsOverTheWindowAtItsEdgeAndGoesAway) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  platform::ToastNotices notices(&window);

  notices.show({.title = "Guardado", .message = "Cliente creado", .position = platform::Notice::Position::Top,
                .durationMs = 50, .background = QColor("#2e7d32"), .foreground = Qt::white});
  QFrame* toast = notices.current();
  ASSERT_TRUE(toast);
  EXPECT_TRUE(toast->isVisible());
  EXPECT_EQ(toast->findChild<QLabel*>("noticeTitle")->text(), "Guardado");
  EXPECT_EQ(toast->findChild<QLabel*>("noticeMessage")->text(), "Cliente creado");
  EXPECT_TRUE(toast->styleSheet().contains("#ff2e7d32"));
  EXPECT_LT(toast->geometry().center().y(), 300);
  EXPECT_TRUE(window.rect().contains(toast->geometry()));
  ASSERT_TRUE(waitUntil([&] { return notices.current() == nullptr; }));

  notices.show({.message = "Error de conexión", .durationMs = 5000});
  ASSERT_TRUE(notices.current());
  EXPECT_GT(notices.current()->geometry().center().y(), 300);
  EXPECT_EQ(notices.current()->findChild<QLabel*>("noticeTitle"), nullptr);
  window.resize(400, 700);  // the toast follows the window's edge
  EXPECT_GT(notices.current()->geometry().bottom(), 600);
  EXPECT_LE(notices.current()->width(), 400);
}

// Notices that come one after the other are all said: stacked at their edge
// in the order they came, apart from each other, a few at a time, the rest
// in their turn; one said again while it shows is not doubled.
TEST_F(HomeTest, NoticesThatComeTogetherAreAllShownApartInTheOrderTheyCame) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  platform::ToastNotices notices(&window);
  const int kLasting = 600000;  // stays however slow the machine
  const auto texts = [&] {
    QStringList shown;
    for (QFrame* toast : notices.shown()) {
      EXPECT_TRUE(toast->isVisible());
      shown << toast->findChild<QLabel*>("noticeMessage")->text();
    }
    return shown;
  };
  const auto apartAndInside = [&] {
    const QList<QFrame*> toasts = notices.shown();
    for (qsizetype i = 0; i < toasts.size(); ++i) {
      EXPECT_TRUE(window.rect().contains(toasts[i]->geometry())) << i;
      for (qsizetype j = i + 1; j < toasts.size(); ++j) {
        EXPECT_FALSE(toasts[i]->geometry().intersects(toasts[j]->geometry())) << i << " " << j;
      }
    }
  };
  const auto toast = [&](const QString& text) -> QFrame* {
    for (QFrame* t : notices.shown()) {
      if (t->findChild<QLabel*>("noticeMessage")->text() == text) return t;
    }
    return nullptr;
  };

  notices.show({.message = "Descuento inválido", .durationMs = 50});
  notices.show({.message = "Bonificación inválida", .durationMs = 50});
  notices.show({.message = "Sincronizando", .position = platform::Notice::Position::Top, .durationMs = kLasting});
  EXPECT_EQ(texts(), QStringList({"Descuento inválido", "Bonificación inválida", "Sincronizando"}));
  apartAndInside();
  EXPECT_LT(toast("Descuento inválido")->y(), toast("Bonificación inválida")->y());
  EXPECT_GT(toast("Bonificación inválida")->geometry().bottom(), 550);
  EXPECT_LT(toast("Sincronizando")->y(), 50);

  // Beyond the few shown, a notice waits for one to go, once however often it is said.
  notices.show({.message = "Error de conexión", .durationMs = kLasting});
  notices.show({.message = "Error de conexión", .durationMs = kLasting});
  EXPECT_EQ(texts(), QStringList({"Descuento inválido", "Bonificación inválida", "Sincronizando"}));
  ASSERT_TRUE(waitUntil([&] { return !toast("Descuento inválido") && !toast("Bonificación inválida"); }));
  ASSERT_TRUE(waitUntil([&] { return toast("Error de conexión") != nullptr; }));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(texts(), QStringList({"Sincronizando", "Error de conexión"}));
  EXPECT_GT(toast("Error de conexión")->geometry().bottom(), 550);
  apartAndInside();

  // Said again while it shows: the newest, once.
  notices.show({.message = "Sincronizando", .position = platform::Notice::Position::Top, .durationMs = kLasting});
  EXPECT_EQ(texts(), QStringList({"Error de conexión", "Sincronizando"}));
}

// A screen's main actions are never covered: each edge's stack keeps clear
// of those in its half, also when one shows, moves or goes while the
// notices show; a tap on a notice reaches what lies under it.
TEST_F(HomeTest, NoticesKeepClearOfTheMainActionsAndLetTapsThrough) {
  QWidget window;
  window.resize(480, 800);
  auto* under = new QPushButton("Fila", &window);
  under->setGeometry(0, 600, 480, 120);
  auto* mainAction = new QPushButton("Guardar", &window);
  mainAction->setGeometry(16, 740, 448, 48);
  platform::keepClearOfNotices(mainAction);
  auto* topAction = new QPushButton("Buscar", &window);
  topAction->setGeometry(400, 8, 72, 48);
  platform::keepClearOfNotices(topAction);
  auto* later = new QPushButton("Ver orden", &window);
  later->setGeometry(404, 600, 56, 56);
  platform::keepClearOfNotices(later);
  later->hide();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  platform::ToastNotices notices(&window);
  const int kLasting = 600000;  // stays however slow the machine
  notices.show({.message = "Arriba", .position = platform::Notice::Position::Top, .durationMs = kLasting});
  notices.show({.message = "Abajo", .durationMs = kLasting});
  const QList<QFrame*> toasts = notices.shown();
  ASSERT_EQ(toasts.size(), 2);
  QFrame* top = toasts[0];
  QFrame* bottom = toasts[1];
  EXPECT_GT(top->y(), topAction->geometry().bottom());
  EXPECT_LT(bottom->geometry().bottom(), mainAction->y());
  EXPECT_GT(bottom->geometry().bottom(), 700);  // right above it

  // A tap on the notice reaches the button under it.
  ASSERT_TRUE(bottom->geometry().intersects(under->geometry()));
  int tapped = 0;
  QObject::connect(under, &QPushButton::clicked, [&] { ++tapped; });
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, (bottom->geometry() & under->geometry()).center());
  EXPECT_EQ(tapped, 1);

  // A main action that shows under the notice moves it; one that goes lets it back.
  later->show();
  ASSERT_TRUE(waitUntil([&] { return bottom->geometry().bottom() < later->y(); }));
  later->hide();
  mainAction->hide();
  ASSERT_TRUE(waitUntil([&] { return bottom->geometry().bottom() > 760; }));
  EXPECT_TRUE(window.rect().contains(bottom->geometry()));
}

TEST_F(HomeTest, DialogAnswersWithThePressedButtonOrMinusOne) {
  QWidget window;
  window.show();
  platform::DialogPrompter prompter(&window);

  auto askAndAct = [&](platform::Dialog dialog, const std::function<void(QDialog*)>& act) {
    std::optional<int> answer;
    auto task = [&]() -> QCoro::Task<void> { answer = co_await prompter.ask(dialog); };
    auto running = task();
    QDialog* shown = openDialog();
    EXPECT_TRUE(shown);
    if (shown) act(shown);
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
    return answer.value_or(-2);
  };

  platform::Dialog confirm{.title = "Cerrar caja", .message = "¿Desea cerrar la caja?", .buttons = {"No", "Sí"}};
  EXPECT_EQ(askAndAct(confirm,
                      [](QDialog* d) {
                        auto* yes = d->findChild<QPushButton*>("dialogButton1");
                        ASSERT_TRUE(yes);
                        EXPECT_EQ(yes->accessibleName(), "Sí");
                        EXPECT_EQ(d->findChild<QLabel*>("dialogMessage")->text(), "¿Desea cerrar la caja?");
                        QTest::mouseClick(yes, Qt::LeftButton);
                      }),
            1);
  EXPECT_EQ(askAndAct(confirm, [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }), -1);

  // A button that does its work in place leaves the dialog up.
  int opened = 0;
  platform::Dialog update{.title = "Actualización disponible", .buttons = {"Más tarde", "Descargar actualización"}};
  update.onPress = [&](int pressed) { return pressed == 1 && ++opened > 0; };
  EXPECT_EQ(askAndAct(update,
                      [](QDialog* d) {
                        QTest::mouseClick(d->findChild<QPushButton*>("dialogButton1"), Qt::LeftButton);
                        QCoreApplication::processEvents();
                        EXPECT_TRUE(d->isVisible());
                        QTest::mouseClick(d->findChild<QPushButton*>("dialogButton0"), Qt::LeftButton);
                      }),
            0);
  EXPECT_EQ(opened, 1);

  // Not dismissible: Escape is ignored, a button still answers. A custom body is shown.
  platform::Dialog pin{.title = "PIN", .buttons = {"Aceptar"}, .dismissible = false, .body = [] {
                         auto* field = new QLineEdit();
                         field->setObjectName("pinField");
                         return field;
                       }};
  EXPECT_EQ(askAndAct(pin,
                      [](QDialog* d) {
                        EXPECT_TRUE(d->findChild<QLineEdit*>("pinField"));
                        QTest::keyClick(d, Qt::Key_Escape);
                        QCoreApplication::processEvents();
                        EXPECT_TRUE(d->isVisible());
                        QTest::mouseClick(d->findChild<QPushButton*>("dialogButton0"), Qt::LeftButton);
                      }),
            0);
}

TEST_F(HomeTest, DialogClosedWithItsWindowAnswersMinusOne) {
  auto* window = new QWidget();
  window->show();
  platform::DialogPrompter prompter(window);
  platform::Dialog dialog;
  dialog.title = "Aviso";
  dialog.buttons = {"Ok"};
  std::optional<int> answer;
  auto task = [&]() -> QCoro::Task<void> { answer = co_await prompter.ask(dialog); };
  auto running = task();
  ASSERT_TRUE(openDialog());
  delete window;
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, -1);
}

TEST_F(HomeTest, NoticesThatOutliveTheirWindowShowNothing) {
  auto* window = new QWidget();
  window->show();
  auto notices = std::make_shared<platform::ToastNotices>(window);  // as the service locator holds it
  notices->show({.message = "Sincronizando"});
  ASSERT_TRUE(notices->current());
  delete window;
  EXPECT_EQ(notices->current(), nullptr);
  notices->show({.message = "Sincronizado"});
  EXPECT_EQ(notices->current(), nullptr);
}
