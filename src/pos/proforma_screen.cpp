/*
 * Shows one saved quote as a scrolling list and lets the user print it or go back. The constructor
 * creates the controller, builds the fixed parts (top bar, scroll area, print button), connects
 * the controller's changed signal to rebuild and then starts the load. Each changed signal
 * replaces the whole content widget inside _body, while the fixed parts stay. Printing and going
 * back are coroutines started from button clicks and run detached.
 */
#include "pos/proforma_screen.h"

#include "db/app_database.h"
#include "platform/icons.h"
#include "platform/service_locator.h"
#include "pos/detached_task.h"
#include "pos/money.h"
#include "pos/number_text.h"
#include "pos/screen_parts.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"
#include "ui/pop_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace pos {

ProformaScreen::ProformaScreen(qint64 proformaId, ProformaPrint print, QWidget* parent)
    : QWidget(parent), _print(std::move(print)) {
  setObjectName(QStringLiteral("ProformaScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  paintScreenBackground(this);

  auto& locator = platform::ServiceLocator::instance();
  _controller = std::make_shared<ProformaController>(locator.find<db::AppDatabase>(), proformaId);
  // Registered by type while the screen is shown.
  locator.remove<ProformaController>({}, true);
  // The screen also keeps its own shared pointer, so the controller lives at least as long as the
  // screen, whatever becomes of the locator's entry.
  locator.put<ProformaController>(_controller, {.owner = this});

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QWidget;
  auto* barLayout = new QHBoxLayout(bar);
  auto* back = new QToolButton;
  back->setObjectName(QStringLiteral("proformaBack"));
  back->setAccessibleName(QStringLiteral("Atrás"));
  back->setIcon(platform::Icons::icon(platform::Icons::ArrowBack, 22, theme.colorScheme.onSurface));
  back->setAutoRaise(true);
  // The inner lambda captures nothing and takes the screen as a parameter, because a coroutine
  // copies its parameters into its frame but not a lambda's captures; a captured pointer would be
  // lost once the temporary lambda is gone.
  connect(back, &QToolButton::clicked, this, [this] { runDetached([](QWidget* self) -> QCoro::Task<void> {
    co_await ui::popScreen(self);
  }(this), QStringLiteral("ProformaScreen back error: ")); });
  barLayout->addWidget(back);
  barLayout->addWidget(ui::MyText::titleMedium(QStringLiteral("Proforma"), 700), 1);
  outer->addWidget(bar);

  auto* scroll = new QScrollArea;
  // Lets the holder follow the viewport's width and take a new height when rebuild swaps the
  // content.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget;
  _body = new QVBoxLayout(holder);
  _body->setContentsMargins(16, 8, 16, 80);
  scroll->setWidget(holder);
  outer->addWidget(scroll, 1);

  auto* printButton = new QToolButton(this);
  printButton->setObjectName(QStringLiteral("proformaPrint"));
  printButton->setAccessibleName(QStringLiteral("Imprimir"));
  printButton->setToolTip(QStringLiteral("Imprimir"));
  printButton->setIcon(platform::Icons::icon(platform::Icons::Printer, 24, theme.colorScheme.onPrimary));
  printButton->setIconSize(QSize(24, 24));
  printButton->setFixedSize(56, 56);
  printButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 16px; }")
                                 .arg(theme.colorScheme.primary.name()));
  connect(printButton, &QToolButton::clicked, this, &ProformaScreen::imprimir);
  auto* foot = new QHBoxLayout;
  foot->setContentsMargins(16, 0, 16, 16);
  foot->addStretch();
  foot->addWidget(printButton);
  outer->addLayout(foot);

  // Connected before onInit, because cargarProforma emits changed before it returns; with the
  // order reversed the first rebuild would be missed and the body would stay empty.
  connect(_controller.get(), &ProformaController::changed, this, &ProformaScreen::rebuild);
  _controller->onInit();
}

ProformaScreen::~ProformaScreen() = default;

void ProformaScreen::imprimir() {
  // The task receives a copy of _print, so the member remains usable for the next press.
  runDetached(_controller->imprimir(_print), QStringLiteral("ProformaScreen.imprimir error: "));
}

void ProformaScreen::rebuild() {
  // On the first run _content is still null, which retireContent accepts.
  retireContent(_body, _content);
  _content = new QWidget;
  auto* layout = new QVBoxLayout(_content);
  layout->setContentsMargins(0, 0, 0, 0);
  const auto& lineas = _controller->lineas();
  if (lineas.empty()) {
    auto* busy = new QProgressBar;
    busy->setObjectName(QStringLiteral("proformaLoading"));
    // An equal minimum and maximum make the bar a moving busy indicator instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(120);
    layout->addStretch();
    layout->addWidget(busy, 0, Qt::AlignCenter);
    layout->addStretch();
  } else {
    int i = 0;
    for (const ProformaLinea& l : lineas) {
      auto* entry = new QWidget;
      // Names count from 0 in display order (proformaLine_0, proformaLine_1) and are independent
      // of the stored line numbers.
      entry->setObjectName(QStringLiteral("proformaLine_%1").arg(i++));
      auto* e = new QVBoxLayout(entry);
      e->setContentsMargins(0, 8, 0, 8);
      e->setSpacing(2);
      e->addWidget(ui::MyText::bodyLarge(l.descripcion, {.fontWeight = 600}));
      e->addWidget(ui::MyText::bodyMedium(QStringLiteral("Cantidad: ") + NumberText::decimal(l.cantidad) +
                                          QStringLiteral("  Precio: ") + Money::toStringAsFixed(l.precio, 2)));
      // This is the saved subtotal, from which SavedCarts::guardar has already taken the discount:
      // 3 at 10.00 with 10 % off reads 27.00, not 30.00.
      e->addWidget(ui::MyText::bodyMedium(QStringLiteral("Subtotal: ") + Money::toStringAsFixed(l.subtotal, 2)));
      auto* iva = new QWidget;
      auto* ivaLayout = new QHBoxLayout(iva);
      ivaLayout->setContentsMargins(0, 0, 0, 0);
      ivaLayout->addWidget(ui::MyText::bodyMedium(QStringLiteral("IVA: ")));
      auto* mark = new QLabel;
      mark->setPixmap(l.iva ? platform::Icons::pixmap(platform::Icons::CheckCircle, 16, QColor(0x2e, 0x7d, 0x32))
                            : platform::Icons::pixmap(platform::Icons::Cancel, 16, QColor(Qt::red)));
      ivaLayout->addWidget(mark);
      // For a fraction line the saved price is already that of one fraction, so it must not be
      // divided by this factor again.
      if (l.fraccion) {
        ivaLayout->addSpacing(12);
        ivaLayout->addWidget(ui::MyText::bodyMedium(QStringLiteral("Fracción (factor: ") + NumberText::decimal(l.factor) +
                                                    QStringLiteral(")")));
      }
      ivaLayout->addStretch();
      e->addWidget(iva);
      layout->addWidget(entry);
    }
    // The test is for the presence of a note value, not for its text, so an empty note still gives
    // a "Notas: " row.
    if (const auto& notas = _controller->notas()) {
      auto* note = ui::MyText::bodyMedium(QStringLiteral("Notas: ") + *notas, {.fontWeight = 700});
      note->setObjectName(QStringLiteral("proformaNotas"));
      note->setContentsMargins(0, 16, 0, 16);
      layout->addWidget(note);
    }
    // Takes up the spare height, so that a short list stays at the top.
    layout->addStretch();
  }
  _body->addWidget(_content);
}

}  // namespace pos
