// The settings page over its controller: loading, the printer list and its
// hint, the paper list, the PIN fields, and its place as the shell's tab.
#include "till_fixture.h"

#include "backend/auth_storage.h"
#include "till/config_controller.h"
#include "pos/cart_screen.h"
#include "till/config_screen.h"
#include "till/full_app.h"
#include "till/settings_printers.h"
#include "till/till_pages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tilltest {
namespace {

using till::ConfigController;
using till::ConfigScreen;

// Builds the settings page over a fake printer service, finds its widgets by object name, operates
// them and compares what they show with the controller behind them. Constructing the page starts
// the loading, so the service, the session and the list of names must be ready beforehand, and
// tests wait for the loading flags before touching widgets. The last test creates pages through
// the navigator to check the shell's tab routes.
class ListedPrinters : public till::SettingsPrinters {
 public:
  QCoro::Task<QStringList> getInstalledPrinters() override { co_return names; }
  QCoro::Task<std::optional<QString>> getDefaultPrinter() override { co_return std::nullopt; }
  QCoro::Task<bool> testPrinter(QString, int, QString) override { co_return true; }
  QStringList names;
};

class ConfigScreenTest : public TillTest {
 protected:
  void SetUp() override {
    TillTest::SetUp();
    database();
    platform::ServiceLocator::instance().put<till::SettingsPrinters>(printers, {.permanent = true});
    backend::AuthStorage::setUserData(Json{{"usr_id", "ana"}, {"ciadefault", "001"}, {"ciarazonsocial", "Demo S.A."}});
  }
  // Gives null when no child has both this name and this type, so a renamed widget stops the test
  // at its first use.
  template <class T>
  T* find(QWidget& page, const char* name) {
    return page.findChild<T*>(QString::fromLatin1(name));
  }
  std::shared_ptr<ListedPrinters> printers = std::make_shared<ListedPrinters>();
};

TEST_F(ConfigScreenTest, LoadsThenShowsTheCompanyAndThePrinters) {
  printers->names = {QStringLiteral("EPSON"), QStringLiteral("PDF")};
  ConfigScreen page;
  auto* pages = page.findChild<QStackedWidget*>();
  // No events have been processed since construction, so loading cannot have finished and the
  // first page still shows.
  EXPECT_EQ(pages->currentIndex(), 0);  // the progress indicator alone
  EXPECT_EQ(platform::ServiceLocator::instance().tryFind<ConfigController>(), &page.controller());
  // The company and the printer list load separately, so both have to be awaited.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !page.controller().isLoading && page.controller().availablePrinters.size() == 2; }));
  EXPECT_EQ(pages->currentIndex(), 1);

  auto* list = find<QComboBox>(page, "configPrinterList");
  // The manual entry comes before the two printers, so EPSON is index 1 and PDF index 2.
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->itemText(0), QStringLiteral("Manual / IP personalizada"));
  // The page is never shown, so isVisible would be false for every widget; isVisibleTo tells
  // whether this one was hidden on purpose.
  EXPECT_FALSE(find<QWidget>(page, "configNoPrinters")->isVisibleTo(&page));
  // Emitted by hand because this signal stands for a user's choice; changing the index from code
  // does not send it.
  list->activated(2);
  EXPECT_EQ(find<QLineEdit>(page, "configDestination")->text(), QStringLiteral("printer://PDF"));
  EXPECT_EQ(find<QLineEdit>(page, "configPort")->text(), QStringLiteral("0"));
  list->activated(0);
  EXPECT_EQ(find<QLineEdit>(page, "configAlias")->text(), QStringLiteral("Impresora manual"));

  // Typing goes to the controller without a rebuild.
  QTest::keyClicks(find<QLineEdit>(page, "configPort"), QStringLiteral("1"));
  EXPECT_EQ(page.controller().port, QStringLiteral("91001"));

  // A stored paper outside the three codes shows 80 mm and stays as it is.
  page.controller().paper = QStringLiteral(" a4 ");
  // The field was set from outside, so the signal is needed to make the page read it again.
  emit page.controller().changed();
  EXPECT_EQ(find<QComboBox>(page, "configPaper")->currentIndex(), 2);
  EXPECT_EQ(page.controller().paper, QStringLiteral(" a4 "));
  // Only a choice in the list replaces the stored code; index 0 is mm58.
  find<QComboBox>(page, "configPaper")->activated(0);
  EXPECT_EQ(page.controller().paper, QStringLiteral("mm58"));
}

TEST_F(ConfigScreenTest, NoPrintersShowTheHintAndThePinFieldsFollowTheEye) {
  ConfigScreen page;
  // An empty list cannot show by its size that loading has ended, so the printers' own flag is
  // awaited.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !page.controller().isLoading && !page.controller().isLoadingPrinters; }));
  EXPECT_EQ(find<QComboBox>(page, "configPrinterList")->count(), 1);
  EXPECT_TRUE(find<QWidget>(page, "configNoPrinters")->isVisibleTo(&page));

  auto* pin = find<QLineEdit>(page, "configPin");
  auto* confirm = find<QLineEdit>(page, "configPinConfirm");
  EXPECT_EQ(find<QLabel>(page, "configPinError")->text(), QStringLiteral("Ingrese un PIN"));
  EXPECT_EQ(find<QLabel>(page, "configPinConfirmError")->text(), QStringLiteral("Confirme el PIN"));
  // Five keys are pressed, but the field takes four.
  QTest::keyClicks(pin, QStringLiteral("12345"));
  EXPECT_EQ(page.controller().pin, QStringLiteral("1234"));  // no fifth character
  EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
  // One button reveals both PIN fields. Its click also rebuilds the page, which is what brings the
  // error label up to date, since typing alone does not.
  find<QToolButton>(page, "configPinEye")->click();
  EXPECT_EQ(pin->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(confirm->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(find<QLabel>(page, "configPinError")->text(), QString());  // refreshed by the rebuild
}

TEST_F(ConfigScreenTest, IsTheShellsSettingsTab) {
  till::registerTillPages(*navigator);
  // The page is not pushed onto the navigator, so the test owns it and must delete it.
  std::unique_ptr<QWidget> tab(navigator->createPage(till::FullApp::tabRoute(3)));
  EXPECT_NE(dynamic_cast<ConfigScreen*>(tab.get()), nullptr);
  // Beside it the cart tab of the selling area, over the registered database.
  std::unique_ptr<QWidget> cart(navigator->createPage(till::FullApp::tabRoute(2)));
  EXPECT_NE(dynamic_cast<pos::CartScreen*>(cart.get()), nullptr);
}

}  // namespace
}  // namespace tilltest
