#include "backend_fixture.h"

#include "backend/update_checker.h"
#include "backend/url_opener.h"

#include "platform/service_locator.h"
#include "support/recording_fakes.h"

#include <gtest/gtest.h>

namespace backendtest {
namespace {

using backend::UpdateChecker;

class RecordingOpener : public backend::UrlOpener {
 public:
  bool open(const QUrl& url) override {
    opened << url.toString();
    return true;
  }
  QStringList opened;
};

class UpdateCheckerTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    prompter = std::make_shared<testsupport::RecordingPrompter>();
    opener = std::make_shared<RecordingOpener>();
    platform::ServiceLocator::instance().put<platform::Prompter>(prompter);
    platform::ServiceLocator::instance().put<backend::UrlOpener>(opener);
    backend::AppConfig::set(base(), base(), QString::fromStdString(fake.origin()) + "/updates/manifest.json");
  }
  void check(Reply manifest) {
    fake.answer("GET", "/updates/manifest.json", manifest);
    runTask(UpdateChecker::checkAndShow(&screen));
  }

  QObject screen;
  std::shared_ptr<testsupport::RecordingPrompter> prompter;
  std::shared_ptr<RecordingOpener> opener;
};

TEST(UpdateVersions, NumericComparisonOfThreeParts) {
  struct Case {
    const char* published;
    const char* installed;
    bool newer;
  };
  const Case cases[] = {
      {"1.0.10", "1.0.9", true}, {"1.0.2+11", "1.0.2", false}, {"2", "1.9.9", true},
      {"1.0.2-beta", "1.0.2", false}, {"1.0.1", "1.0.2", false}, {"1.1", "1.0.9", true},
      {"1.0.3rc", "1.0.2", true}, {"x.y", "0.0.0", false}, {"", "1.0.0", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpdateChecker::_isNewer(QString::fromLatin1(c.published), QString::fromLatin1(c.installed)), c.newer)
        << c.published << " vs " << c.installed;
  }
}

// The build installs 1.0.2 build 11.
TEST_F(UpdateCheckerTest, OffersANewerVersionOrBuild) {
  struct Case {
    Json manifest;
    bool offered;
  };
  const Case cases[] = {
      {Json{{"version", "1.0.3"}, {"downloadUrl", "https://d.invalid/a.exe"}}, true},
      {Json{{"version", "1.0.2"}, {"build", 12}, {"downloadUrl", "https://d.invalid/a.exe"}}, true},
      {Json{{"version", "1.0.2"}, {"build", "12"}, {"downloadUrl", "https://d.invalid/a.exe"}}, true},
      {Json{{"version", "1.0.2+11"}, {"build", 11}, {"downloadUrl", "https://d.invalid/a.exe"}}, false},
      {Json{{"version", "1.0.2"}, {"build", "doce"}, {"downloadUrl", "https://d.invalid/a.exe"}}, false},
      {Json{{"version", "9.0.0"}}, false},                               // no download address
      {Json{{"version", " "}, {"downloadUrl", "https://d.invalid/"}}, false},  // no version
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.manifest.dump());
    prompter->asked.clear();
    check(Reply::json(c.manifest));
    EXPECT_EQ(prompter->asked.size(), c.offered ? 1u : 0u);
  }
}

TEST_F(UpdateCheckerTest, OptionalUpdateDialogOpensTheDownloadAndStaysUp) {
  prompter->answers = {1, 1, 0};  // download twice, then "Más tarde"
  check(Reply::jsonAsText(Json{{"version", "1.0.3"}, {"downloadUrl", " https://d.invalid/a.exe "}}));
  ASSERT_EQ(prompter->asked.size(), 1u) << "the dialog closed and opened again";
  EXPECT_TRUE(prompter->answers.empty());
  const auto& dialog = prompter->asked[0];
  EXPECT_EQ(dialog.title, QStringLiteral("Actualización disponible"));
  EXPECT_EQ(dialog.message, QStringLiteral("Hay una nueva versión de Vextora Desktop disponible."));
  EXPECT_EQ(dialog.buttons, (QStringList{QStringLiteral("Más tarde"), QStringLiteral("Descargar actualización")}));
  EXPECT_TRUE(dialog.dismissible);
  EXPECT_EQ(opener->opened, (QStringList{QStringLiteral("https://d.invalid/a.exe"), QStringLiteral("https://d.invalid/a.exe")}));
  EXPECT_TRUE(fake.requests().back().headers.size() > 0);
  EXPECT_FALSE(fake.requests().back().hasHeader("Authorization"));
}

TEST_F(UpdateCheckerTest, MandatoryWindowsManifestCannotBeDismissed) {
  prompter->answers = {0};
  check(Reply::json(Json{{"version", "1.0.3"},
                         {"downloadUrl", "https://d.invalid/linux"},
                         {"notes", "  Arreglos importantes  "},
                         {"windows", Json{{"downloadUrl", "https://d.invalid/win.exe"}, {"mandatory", "TRUE"}}}}));
  ASSERT_EQ(prompter->asked.size(), 1u);
  const auto& dialog = prompter->asked[0];
  EXPECT_EQ(dialog.buttons, QStringList{QStringLiteral("Descargar actualización")});
  EXPECT_FALSE(dialog.dismissible);
  EXPECT_EQ(dialog.message, QStringLiteral("Arreglos importantes"));
  EXPECT_EQ(opener->opened, QStringList{QStringLiteral("https://d.invalid/win.exe")});
}

TEST_F(UpdateCheckerTest, OnlyWebAddressesAreOpened) {
  for (const char* address : {"file:///etc/passwd", "vextora://install", "javascript:alert(1)", "https://"}) {
    SCOPED_TRACE(address);
    prompter->answers = {1};
    home.clearLog();
    check(Reply::json(Json{{"version", "1.0.3"}, {"downloadUrl", address}}));
    EXPECT_TRUE(opener->opened.isEmpty());
    EXPECT_TRUE(home.logged(QStringLiteral("[UpdateChecker] dirección de descarga ignorada: ")));
  }
}

TEST_F(UpdateCheckerTest, SilentWithoutAddressScreenOrUsableManifest) {
  backend::AppConfig::set(base(), base(), QStringLiteral("  "));
  runTask(UpdateChecker::checkAndShow(&screen));
  EXPECT_TRUE(fake.requests().empty()) << "no address, no request";

  backend::AppConfig::set(base(), base(), QString::fromStdString(fake.origin()) + "/updates/manifest.json");
  for (Reply bad : {Reply::malformed(), Reply::text("no json"), Reply::empty(500), Reply::json(Json::array({1}))}) {
    check(bad);
  }
  runTask(UpdateChecker::checkAndShow(nullptr));
  EXPECT_TRUE(prompter->asked.empty());
}

}  // namespace
}  // namespace backendtest
