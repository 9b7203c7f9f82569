#include "shell_test_fixture.h"

#include "backend/connectivity_service.h"
#include "db/db_instance.h"
#include "fake_sync_control.h"
#include "platform/dialog_prompter.h"
#include "platform/font_loader.h"
#include "platform/key_value_store.h"
#include "platform/paths.h"
#include "platform/toast_notices.h"
#include "printing/rendered_copy.h"
#include "platform/stack_navigator.h"
#include "shell/app_setting_screen.h"
#include "shell/first_frame.h"
#include "shell/my_app.h"
#include "shell/page_frame.h"
#include "shell/startup_sequence.h"
#include "support/aged_file.h"
#include "support/full_disk.h"
#include "support/kept_states_scope.h"
#include "support/run_task.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLibraryInfo>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QScroller>
#include <QMainWindow>
#include <QNetworkInformation>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#endif

namespace {

using testsupport::runTask;
using testsupport::waitUntil;

class StartupTest : public testsupport::HomeTest {
 protected:
  StartupTest() {
    ui::AppTheme::resetState();
    qApp->setStyleSheet(QString());  // as at the program's start
    db::resetDbInstanceForTests();
    shell::first_frame::resetForTests();
  }
  ~StartupTest() override {
    // What the start left queued (the work that waits for the first frame,
    // queued behind a quit) runs now, in this test's home, not in the next
    // test's start.
    QCoreApplication::sendPostedEvents();
    window.reset();
    shell::first_frame::resetForTests();
    db::resetDbInstanceForTests();
    ui::AppTheme::resetState();
    ui::Translator::clear();
  }

  // Runs the start-up into a window; returns the root. `atReady` runs when
  // the window is about to show its first frame.
  shell::MyApp* start(std::function<void()> atReady = {}) {
    window = std::make_unique<QMainWindow>();
    window->resize(1280, 720);
    runTask(shell::runStartup(window.get(), [this, atReady] {
      ready = true;
      if (atReady) atReady();
      window->show();
    }));
    return qobject_cast<shell::MyApp*>(window->centralWidget());
  }

  static QWidget* visibleChild(QWidget* root, const QString& name) {
    for (QWidget* w : root->findChildren<QWidget*>(name)) {
      if (w->isVisibleTo(root)) return w;
    }
    return nullptr;
  }

  std::unique_ptr<QMainWindow> window;
  bool ready = false;
};

TEST_F(StartupTest, NormalStartShowsTheLauncherAndStartsNoSynchronisation) {
  shell::MyApp* root = start();
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(ready);
  auto* launcher = qobject_cast<shell::HomesScreen*>(root->navigator().currentPage());
  ASSERT_NE(launcher, nullptr);
  EXPECT_TRUE(waitUntil([&] { return home.logged("[MyApp] SyncService not started (loggedIn=false)"); }));
  EXPECT_FALSE(home.logged("Database initialization error"));
  EXPECT_EQ(visibleChild(launcher, "databaseWarning"), nullptr);
  // The services of the start are registered.
  auto& locator = platform::ServiceLocator::instance();
  EXPECT_TRUE(locator.isRegistered<db::AppDatabase>());
  EXPECT_FALSE(locator.find<db::AppDatabase>().connection().inMemory());
  EXPECT_TRUE(locator.isRegistered<platform::Navigator>());
  EXPECT_TRUE(locator.isRegistered<platform::Notices>());
  EXPECT_TRUE(locator.isRegistered<platform::Prompter>());
  EXPECT_FALSE(ui::MyTextStyle::defaultFontWeight().empty());  // text styles set up before the first page
}

// A sale the back end accepted while the disk had no room for its new state:
// the program's quit stores it while the database is still open, so that the
// next start does not post the sale again.
// The sale 5 of "001", closed and pending, whose "E" the back end gave while
// the disk had no room for it.
db::AppDatabase& keepASaleAcceptedWhileTheDiskWasFull() {
  auto& database = platform::ServiceLocator::instance().find<db::AppDatabase>();
  testsupport::keepASaleAcceptedWhileTheDiskWasFull(database, QStringLiteral("001"), 5);
  return database;
}

db::VentaspData sale5(db::AppDatabase& database) {
  auto& t = database.ventasp();
  return database.select(t).where(t.empresaId.eq("001") && t.id.eq(5)).get().at(0);
}

TEST_F(StartupTest, AQuitStoresWhatTheBackEndAcceptedWhileTheDiskWasFull) {
  testsupport::KeptStatesScope kept;
  ASSERT_NE(start(), nullptr);
  db::AppDatabase& database = keepASaleAcceptedWhileTheDiskWasFull();

  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();

  const db::VentaspData row = sale5(database);
  EXPECT_EQ(row.estado, "E");
  EXPECT_EQ(row.errormsg.value_or(QString()), "Venta registrada");
  EXPECT_FALSE(db::KeptStates::any(database));
}

// With the disk still full at quit, the window stays under the quit's cover,
// which asks for room; ended now (a second close), the log says what happens
// then: the program ends, and its next start posts the sale again.
TEST_F(StartupTest, AQuitWithTheDiskStillFullWaitsForRoomAndOnceEndedSaysThatTheNextStartPostsAgain) {
  VX_NEEDS_FULL_DISK();
  testsupport::KeptStatesScope kept;
  ASSERT_NE(start(), nullptr);
  db::AppDatabase& database = keepASaleAcceptedWhileTheDiskWasFull();
  home.clearLog();
  QString covered;
  {
    testsupport::FullDisk full(1);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // Once the cover asks for room, a second close, and "Cerrar ahora".
    QTimer user;
    user.setTimerType(Qt::PreciseTimer);
    QObject::connect(&user, &QTimer::timeout, [&] {
      const auto* text = window->findChild<QLabel*>(QStringLiteral("quitWaitingText"));
      if (covered.isEmpty() && text && text->isVisible()) {
        covered = text->text();
        window->close();
      }
      for (QDialog* question : window->findChildren<QDialog*>(QStringLiteral("quitQuestion"))) {
        if (question->isVisible()) question->findChild<QPushButton*>(QStringLiteral("dialogButton1"))->click();
      }
    });
    user.start(10);
    QCoreApplication::exec();
  }
  EXPECT_EQ(covered, QStringLiteral("Libere espacio en el disco antes de cerrar el programa"));
  EXPECT_EQ(sale5(database).estado, "P");
  EXPECT_TRUE(home.logged("se cierra sin esperar a que haya espacio en el disco"));
  // The quit's last try says that the next start posts it again.
  const QStringList tries = home.logLines().filter(QStringLiteral("aún no se pueden guardar con su estado"));
  ASSERT_FALSE(tries.isEmpty());
  EXPECT_TRUE(tries.last().contains(QStringLiteral("(al cerrar el programa)"))) << tries.last().toStdString();
  EXPECT_TRUE(tries.last().contains(QStringLiteral("El programa se cierra: el próximo inicio los enviará de nuevo.")));
}

TEST_F(StartupTest, FirstFrameShowsTheLauncherInItsFinalLanguageAndDefersTheNetworkInformation) {
  // The language is loaded before the launcher is built: the content shown in
  // the first frame is the one that stays, in the language's direction.
  const bool networkInformationBefore = QNetworkInformation::instance() != nullptr;
  QPointer<QWidget> contentAtFirstFrame;
  Qt::LayoutDirection directionAtFirstFrame = Qt::LayoutDirectionAuto;
  bool connectivityAtFirstFrame = false;
  bool networkInformationAtFirstFrame = false;
  shell::MyApp* root = start([&] {
    auto* root = qobject_cast<shell::MyApp*>(window->centralWidget());
    ASSERT_NE(root, nullptr);
    QWidget* launcher = root->navigator().currentPage();
    ASSERT_NE(launcher, nullptr);
    contentAtFirstFrame = launcher->findChild<QWidget*>("screenContent", Qt::FindDirectChildrenOnly);
    directionAtFirstFrame = ui::AppTheme::textDirection();
    connectivityAtFirstFrame = platform::ServiceLocator::instance().isRegistered<backend::ConnectivityService>();
    networkInformationAtFirstFrame = QNetworkInformation::instance() != nullptr ||
                                     home.logged("[Connectivity] no network information available");
  });
  ASSERT_NE(root, nullptr);
  ASSERT_NE(contentAtFirstFrame, nullptr);
  EXPECT_TRUE(connectivityAtFirstFrame);
  if (!networkInformationBefore) {
    EXPECT_FALSE(networkInformationAtFirstFrame);
  }

  EXPECT_TRUE(waitUntil([] { return shell::first_frame::shown(); }));
  shelltest::settle();
  QWidget* launcher = root->navigator().currentPage();
  EXPECT_EQ(launcher->findChild<QWidget*>("screenContent", Qt::FindDirectChildrenOnly), contentAtFirstFrame.data());
  EXPECT_TRUE(contentAtFirstFrame && contentAtFirstFrame->isVisible());
  EXPECT_EQ(ui::AppTheme::textDirection(), directionAtFirstFrame);
  EXPECT_EQ(root->layoutDirection(), directionAtFirstFrame);
  // After the first frame the service subscribes to the platform's network
  // information (or logs that there is none).
  EXPECT_TRUE(waitUntil([&] {
    return QNetworkInformation::instance() != nullptr ||
           home.logged("[Connectivity] no network information available");
  }));
}

// The threads of this process.
qsizetype threadCount() {
  return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// The image-format plugins of Qt that this process has loaded.
QStringList loadedImagePlugins() {
  QStringList loaded;
#ifdef Q_OS_LINUX
  const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
  for (const QString& name : plugins.entryList({QStringLiteral("*.so")}, QDir::Files)) {
    if (void* handle = dlopen(plugins.filePath(name).toLocal8Bit().constData(), RTLD_LAZY | RTLD_NOLOAD)) {
      dlclose(handle);
      loaded << name;
    }
  }
#endif
  return loaded;
}

TEST_F(StartupTest, TheFirstFrameLooksAsTheLauncherDoesOnceTheStyleSheetAndTheOtherFacesCome) {
  // The first frame is drawn without the application's style sheet, with the
  // first screen's font faces only, and with flat fills on the UI thread alone
  // (Qt starts painting threads for its first tall gradient fill). What comes
  // after it changes nothing the launcher shows.
  QImage atFirstFrame;
  bool styleSheetAtFirstFrame = true;
  const qsizetype threadsBefore = threadCount();
  qsizetype threadsAtFirstFrame = 0;
  QStringList textsInOtherFamilies;
  const QStringList imagePluginsBefore = loadedImagePlugins();
  QStringList imagePluginsAtFirstFrame;
  const auto boldRegistered = [] { return QFontDatabase::styles(platform::FontLoader::kIbmPlexSans).contains("Bold"); };
  const bool boldBefore = boldRegistered();
  bool boldAtFirstFrame = true;
  shell::MyApp* root = start([&] {
    window->show();
    imagePluginsAtFirstFrame = loadedImagePlugins();
    boldAtFirstFrame = boldRegistered();
    styleSheetAtFirstFrame = !qApp->styleSheet().isEmpty();
    atFirstFrame = window->grab().toImage();
    threadsAtFirstFrame = threadCount();
    // Every text is drawn with the bundled family, none with the system's.
    const auto check = [&](const QWidget* widget, const QString& text) {
      if (widget->isVisible() && !text.isEmpty() && QFontInfo(widget->font()).family() != "IBM Plex Sans") {
        textsInOtherFamilies << text;
      }
    };
    for (QLabel* label : window->findChildren<QLabel*>()) check(label, label->text());
    for (QToolButton* button : window->findChildren<QToolButton*>()) check(button, button->text());
  });
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(styleSheetAtFirstFrame);
  if (!boldBefore) {
    EXPECT_FALSE(boldAtFirstFrame);
  }
  // Its pictures are read without asking every image plugin of the system.
  EXPECT_EQ(imagePluginsAtFirstFrame, imagePluginsBefore);
  EXPECT_TRUE(textsInOtherFamilies.isEmpty()) << textsInOtherFamilies.join(", ").toStdString();
  ASSERT_FALSE(atFirstFrame.isNull());
  if (QDir(QStringLiteral("/proc/self/task")).exists()) {
    EXPECT_EQ(threadsAtFirstFrame, threadsBefore);
  }

  EXPECT_TRUE(waitUntil([] { return shell::first_frame::shown(); }));
  shelltest::settle();
  EXPECT_EQ(qApp->styleSheet(), ui::AppTheme::theme().styleSheet);
  EXPECT_TRUE(boldRegistered());
  EXPECT_TRUE(QFontDatabase::families().contains(platform::FontLoader::kAbel));
  // The focus and the hover that come with the window's activation are not
  // the point here: the pointer rests on an empty spot of the app bar.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  QTest::mouseMove(window->windowHandle(), QPoint(window->width() / 2, 20));
  shelltest::settle();
  EXPECT_EQ(window->grab().toImage(), atFirstFrame);
}

TEST_F(StartupTest, UnusableDocumentsFolderStillShowsTheLauncherWithAWarning) {
  // The documents "folder" is a file: nothing can be made below it.
  const QString blocked = home.root() + "/blocked";
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  platform::Paths::setDocumentsDir(blocked);

  shell::MyApp* root = start();
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(home.logged("Database initialization error: "));
  EXPECT_TRUE(platform::ServiceLocator::instance().find<db::AppDatabase>().connection().inMemory());
  auto* launcher = qobject_cast<shell::HomesScreen*>(root->navigator().currentPage());
  ASSERT_NE(launcher, nullptr);
  shelltest::settle();
  QWidget* warning = visibleChild(launcher, "databaseWarning");
  ASSERT_NE(warning, nullptr);
  EXPECT_TRUE(warning->accessibleName().contains(QString::fromUtf8("no se guardarán")));
}

TEST_F(StartupTest, StoreFilesNestedTooDeeplyAreMovedAsideAndTheStartGoesOn) {
  // Valid JSON that writing back would recurse into 50 000 times.
  const std::string deep = R"({"lang_code": "es", "x": )" + std::string(50000, '[') + std::string(50000, ']') + "}";
  const QString files[] = {platform::PreferencesStore::filePath(), platform::KeyValueStore::filePath()};
  for (const QString& path : files) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(deep.data(), qint64(deep.size()));
  }
  platform::PreferencesStore::reload();  // read on first use, as a new process would

  shell::MyApp* root = start();
  ASSERT_NE(root, nullptr);
  EXPECT_NE(qobject_cast<shell::HomesScreen*>(root->navigator().currentPage()), nullptr);
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_TRUE(home.logged("unreadable store file moved to " + path + ".corrupt-"));
  }
  // Both stores write again: the deep value is gone with the file.
  EXPECT_TRUE(platform::PreferencesStore::instance().write("lang_code", "en"));
  EXPECT_TRUE(platform::KeyValueStore::instance().write("lang_code", "en"));
}

TEST_F(StartupTest, WhatWritesCutShortLeftBesideTheStoresAndTheTicketCopiesIsGoneAfterTheStart) {
  // The run before wrote the stores and a ticket copy, and was killed while
  // writing each of them again.
  ASSERT_TRUE(platform::KeyValueStore::instance().write("theme_mode", "dark"));
  const QString tickets = printing::RenderedCopy::folder();
  ASSERT_TRUE(QDir().mkpath(tickets));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(platform::PreferencesStore::filePath()).absolutePath()));
  const QString copy = printing::RenderedCopy::save(QStringLiteral("TICKET 7"), printing::RenderedCopy::pathFor("ticket_7.txt"));
  const QByteArray store = [] {
    QFile file(platform::KeyValueStore::filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  // Left a day ago and more: nothing writes them any more.
  const QString mark = QStringLiteral(".vx-write-");
  const QStringList strays = {platform::KeyValueStore::filePath() + mark + "00000000000000aa",
                              copy + mark + "0123456789abcdef",
                              printing::RenderedCopy::pathFor("proforma_12.txt" + mark + "fedcba9876543210"),
                              printing::RenderedCopy::pathFor("cierre_ticket.txt" + mark + "00000000000000cc")};
  // Other files of those folders: copies a person made, an earlier version's
  // new files (six letters: nothing tells them from a person's), and a new
  // copy that another till sharing the folder is writing right now.
  const QStringList kept = {platform::KeyValueStore::filePath() + ".backup",
                            platform::KeyValueStore::filePath() + ".BACKUP",
                            platform::PreferencesStore::filePath() + ".backup",
                            printing::RenderedCopy::pathFor("ticket_5.txt.backup"),
                            platform::KeyValueStore::filePath() + ".XyZabc",
                            copy + ".QwErTy",
                            QDir(home.documents()).filePath("notes.txt" + mark + "0123456789abcdef"),
                            printing::RenderedCopy::pathFor("ticket_x.txt" + mark + "0123456789abcdef")};
  const QString another = printing::RenderedCopy::pathFor("ticket_8.txt" + mark + "0123456789abcdef");
  for (const QString& path : strays + kept) testsupport::putAgedFile(path, "{\"cut", std::chrono::hours(25));
  testsupport::putAgedFile(another, "TICKET 8", std::chrono::seconds(0));

  ASSERT_NE(start(), nullptr);
  for (const QString& path : strays) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
  for (const QString& path : kept) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
  EXPECT_TRUE(QFileInfo::exists(another));
  EXPECT_EQ(platform::KeyValueStore::instance().readString("theme_mode"), QStringLiteral("dark"));
  QFile file(platform::KeyValueStore::filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), store);
  QFile ticket(copy);
  ASSERT_TRUE(ticket.open(QIODevice::ReadOnly));
  EXPECT_EQ(ticket.readAll(), QByteArray("TICKET 7"));
}

class MyAppTest : public shelltest::ShellTest {
 protected:
  MyAppTest() {
    // The root registers its own navigator.
    platform::ServiceLocator::instance().remove<platform::Navigator>({}, true);
  }

  std::unique_ptr<shell::MyApp> makeRoot(bool loggedIn) {
    shell::SyncAccess access;
    access.isLoggedIn = [loggedIn] { return loggedIn; };
    access.readService = [this]() -> QCoro::Task<std::shared_ptr<shell::SyncControl>> {
      co_return std::shared_ptr<shell::SyncControl>(sync);
    };
    return std::make_unique<shell::MyApp>(notifier, access);
  }

  std::shared_ptr<shelltest::FakeSyncControl> sync = std::make_shared<shelltest::FakeSyncControl>();
};

TEST_F(MyAppTest, FirstFrameStartsTheSynchronisationWhenLoggedIn) {
  auto root = makeRoot(true);
  root->resize(800, 600);
  root->show();
  EXPECT_TRUE(waitUntil([&] { return home.logged("[MyApp] Started SyncService from initState"); }));
  // (Showing the window may also activate the application, which resumes and starts again.)
  EXPECT_TRUE(sync->calls.contains("start"));
}

TEST_F(MyAppTest, WorkWaitingForTheFirstFrameRunsAfterItInOrder) {
  shell::first_frame::resetForTests();
  QStringList ran;
  shell::first_frame::whenShown([&] { ran << "first"; });
  shell::first_frame::whenShown([&] { ran << "second"; });
  auto root = makeRoot(false);
  bool shownSignal = false;
  QObject::connect(root.get(), &shell::MyApp::firstFrameShown, root.get(), [&] {
    shownSignal = true;
    EXPECT_TRUE(ran.isEmpty());  // from the event loop, not inside the root's own step
  });
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran.isEmpty());  // nothing before the root has shown its first frame
  root->resize(800, 600);
  root->show();
  ASSERT_TRUE(waitUntil([&] { return ran.size() == 2; }));
  EXPECT_TRUE(shownSignal);
  EXPECT_EQ(ran, (QStringList{"first", "second"}));
  // Work handed over later runs at once, from the event loop.
  shell::first_frame::whenShown([&] { ran << "late"; });
  EXPECT_EQ(ran.size(), 2);
  EXPECT_TRUE(waitUntil([&] { return ran.size() == 3; }));
  shell::first_frame::resetForTests();
}

TEST_F(MyAppTest, ApplicationStatesReachTheSynchronisation) {
  auto root = makeRoot(false);
  emit qApp->applicationStateChanged(Qt::ApplicationSuspended);
  EXPECT_TRUE(waitUntil([&] { return home.logged("[MyApp] AppLifecycleState.paused -> sync paused/stopped"); }));
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(waitUntil([&] { return home.logged("[MyApp] App resumed but user not logged in -> skip sync start"); }));
  EXPECT_EQ(sync->calls, (QStringList{"pause", "stop"}));
}

TEST_F(MyAppTest, PageFrameCentresTheContentAndScalesItsText) {
  auto root = makeRoot(false);
  root->resize(1500, 900);
  root->show();
  shelltest::settle();
  QWidget* stack = root->navigator().widget();
  EXPECT_EQ(stack->geometry(), QRect(50, 0, 1400, 900));
  QWidget* heading = nullptr;
  for (QWidget* w : root->findChildren<QWidget*>("sectionHeading")) {
    if (w->isVisibleTo(root.get())) heading = w;
  }
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->font().pixelSize(), 18);  // 14 at 1.25

  // A page pushed later, built before it was below the root, is scaled too.
  root->navigator().push(new shell::AppSettingScreen(), "preferences");
  shelltest::settle();
  QWidget* title = nullptr;
  for (QWidget* w : root->findChildren<QWidget*>("settingsTitle")) {
    if (w->isVisibleTo(root.get())) title = w;
  }
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->font().pixelSize(), 20);  // 16 at 1.25
  root->navigator().pop();
  shelltest::settle();

  root->resize(700, 900);  // portrait, narrow
  shelltest::settle();
  EXPECT_EQ(stack->geometry(), QRect(0, 0, 700, 900));
  EXPECT_EQ(heading->font().pixelSize(), 14);
  EXPECT_DOUBLE_EQ(root->frame().metrics().textScale, 1.0);
}

// A font's size as one number: pixels, or points.
double sizeOf(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF(); }

TEST_F(MyAppTest, DialogsAndNoticesTakeTheFramesTextScaleAndWidthLimitAndShowPlainText) {
  auto root = makeRoot(false);
  root->resize(1300, 1600);  // portrait: scale 1.15, content at most 1000 wide
  root->show();
  shelltest::settle();
  const double base = sizeOf(QApplication::font());
  const QString markup = QStringLiteral("<b>Sin conexión</b> <a href=\"http://x\">aquí</a>");

  platform::ToastNotices notices(root.get());
  platform::Notice notice;
  notice.title = QStringLiteral("Error");
  notice.message = markup;
  notices.show(notice);
  shelltest::settle();
  auto* message = root->findChild<QLabel*>(QStringLiteral("noticeMessage"));
  ASSERT_NE(message, nullptr);
  EXPECT_NEAR(sizeOf(message->font()), base * 1.15, 0.6);
  auto* title = root->findChild<QLabel*>(QStringLiteral("noticeTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_NEAR(sizeOf(title->font()), base * 1.15, 0.6);
  EXPECT_EQ(title->font().weight(), QFont::DemiBold);  // the notice's own style still holds
  EXPECT_EQ(message->textFormat(), Qt::PlainText);  // a back-end text is shown as written

  platform::DialogPrompter prompter(root.get());
  platform::Dialog dialog;
  dialog.title = QStringLiteral("Aviso");
  dialog.message = markup + QString(QStringLiteral(" una línea larga")).repeated(60);
  dialog.buttons = {QStringLiteral("OK")};
  auto asking = prompter.ask(dialog);
  shelltest::settle();
  auto* shown = root->findChild<QDialog*>(QStringLiteral("dialog"));
  ASSERT_NE(shown, nullptr);
  EXPECT_LE(shown->maximumWidth(), 1000);
  EXPECT_LE(shown->width(), 1000);
  auto* text = shown->findChild<QLabel*>(QStringLiteral("dialogMessage"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->textFormat(), Qt::PlainText);
  EXPECT_NEAR(sizeOf(text->font()), base * 1.15, 0.6);
  auto* heading = shown->findChild<QLabel*>(QStringLiteral("dialogTitle"));
  ASSERT_NE(heading, nullptr);
  EXPECT_NEAR(sizeOf(heading->font()), base * 1.25 * 1.15, 0.6);  // its own size, scaled once
  shown->findChild<QPushButton*>(QStringLiteral("dialogButton0"))->click();
  EXPECT_EQ(runTask(std::move(asking)), 0);

  root->resize(1700, 1000);  // landscape and wide: 1.25 for what opens next
  shelltest::settle();
  notices.show(notice);
  shelltest::settle();
  message = root->findChild<QLabel*>(QStringLiteral("noticeMessage"));
  ASSERT_NE(message, nullptr);
  EXPECT_NEAR(sizeOf(message->font()), base * 1.25, 0.6);
}

TEST_F(MyAppTest, MouseDragScrollsListsWhereThePlatformAsksForIt) {
  for (bool enabled : {false, true}) {
    shell::SyncAccess access;
    shell::MyApp root(notifier, access, enabled);
    root.resize(480, 400);
    root.show();
    shelltest::settle();
    QAbstractScrollArea* list = nullptr;
    for (auto* area : root.findChildren<QAbstractScrollArea*>("launcherList")) {
      if (area->isVisibleTo(&root)) list = area;
    }
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(QScroller::hasScroller(list->viewport()), enabled);
  }
}

TEST_F(MyAppTest, DirectionFollowsTheNotifier) {
  auto root = makeRoot(false);
  ui::AppTheme::setTextDirection(Qt::LeftToRight);
  notifier->notifyListeners();
  EXPECT_EQ(root->frame().layoutDirection(), Qt::LeftToRight);
  ui::AppTheme::setTextDirection(Qt::RightToLeft);
  notifier->notifyListeners();
  EXPECT_EQ(root->frame().layoutDirection(), Qt::RightToLeft);
}

}  // namespace
