/*
 * Checks how the application's addresses are read from an env file, cleaned, and replaced by the
 * default address when they are missing or point at the local machine. The fixture fixes the
 * default host through an environment variable, writes a file into a temporary home and loads it.
 * The tests then read the results back from AppConfig, whose values are static and stay until the
 * next load or set. Log lines are checked as well, because a failed load raises nothing and shows
 * itself there.
 */
#include "backend/app_config.h"

#include "support/environment_text.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using backend::AppConfig;

// What the host set in SetUp expands to: https, the host, then the fixed service path.
const QString kDefault = QStringLiteral("https://api.example.invalid/RestVextoraServices/rest/");

// The variable is removed after each test because the environment belongs to the whole process,
// and later tests would otherwise see this host.
class AppConfigTest : public testsupport::HomeTest {
 protected:
  void SetUp() override { qputenv("VEXTORA_DEFAULT_BACKEND_HOST", "api.example.invalid"); }
  void TearDown() override { qunsetenv("VEXTORA_DEFAULT_BACKEND_HOST"); }

  // The file is closed before loading, so that its content is on disk when AppConfig opens it. A
  // failed ASSERT leaves only this helper, not the test that called it.
  void load(const QString& text) {
    const QString path = QDir(home.root()).filePath(QStringLiteral("test.env"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    AppConfig::loadFile(path);
  }
};

// A row with {} for the manifest expects none: a null QString compares equal to an empty one.
struct ConfigCase {
  const char* name;
  const char* file;
  QString api;
  QString rpt;
  QString manifest;
};

TEST_F(AppConfigTest, ResolvesCleansAndReplacesAddresses) {
  const QString a = QStringLiteral("https://a.invalid/rest/");
  // Blanks are trimmed outside the quotes, not inside. One pair of single quotes and then one pair
  // of double quotes is removed, so '"x"' gives x, while a lone ' has no partner and stays.
  // BASE_URL is read when the desktop key is absent, but a desktop key that is present and empty
  // makes the whole file invalid, and even its valid report and manifest entries are dropped.
  // Local addresses give way to the default; the manifest address is exempt from that.
  const ConfigCase cases[] = {
      {"desktop key wins", "BASE_URL=https://b.invalid/\nBASE_URL_DESKTOP=https://a.invalid/rest/\n", a, kDefault, {}},
      {"second choice, report resolved on its own", "BASE_URL=https://a.invalid/rest/\n", a, kDefault, {}},
      {"blanks around single quotes", "BASE_URL_DESKTOP=   'https://a.invalid/rest/'  \nBASE_URL_RPT=x", a,
       QStringLiteral("x"), {}},
      {"double quotes inside single quotes", "BASE_URL_DESKTOP='\"https://a.invalid/rest/\"'\n", a, kDefault, {}},
      {"one quote character stays", "BASE_URL_DESKTOP='\n", QStringLiteral("'"), kDefault, {}},
      {"blanks inside quotes stay", "BASE_URL_DESKTOP=' https://a.invalid/rest/ '\n",
       QStringLiteral(" https://a.invalid/rest/ "), kDefault, {}},
      {"localhost in any case", "BASE_URL_DESKTOP=http://LocalHost:8080/rest/\n", kDefault, kDefault, {}},
      {"loopback anywhere", "BASE_URL_DESKTOP=https://a.invalid/?h=127.0.0.1\n", kDefault, kDefault, {}},
      {"emulator host alias", "BASE_URL_RPT_DESKTOP=http://10.0.2.2/rest/\nBASE_URL=https://a.invalid/rest/", a,
       kDefault, {}},
      {"empty desktop key fails validation and drops valid values",
       "BASE_URL_DESKTOP=\nBASE_URL=https://b.invalid/\nBASE_URL_RPT_DESKTOP=https://a.invalid/rest/\n"
       "UPDATE_MANIFEST_URL=https://m.invalid/m.json\n",
       kDefault, kDefault, {}},
      {"report equal to default apart from case", "BASE_URL_RPT=HTTPS://API.EXAMPLE.INVALID/RestVextoraServices/REST/\n",
       kDefault, kDefault, {}},
      {"manifest keeps localhost", "UPDATE_MANIFEST_URL= \"http://localhost/m.json\" \n", kDefault, kDefault,
       QStringLiteral("http://localhost/m.json")},
      {"comments and CRLF", "# comment\r\nBASE_URL_DESKTOP=https://a.invalid/rest/\r\n", a, kDefault, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(QString::fromUtf8(c.file));
    EXPECT_EQ(AppConfig::baseUrlApi(), c.api);
    EXPECT_EQ(AppConfig::baseUrlRpt(), c.rpt);
    EXPECT_EQ(AppConfig::updateManifestUrl(), c.manifest);
  }
}

TEST_F(AppConfigTest, FailuresFallBackToTheDefaultAddressWithALogLine) {
  // Puts known values in place first, so the checks below show that the failed load replaced them
  // and did not merely find them at their defaults.
  AppConfig::set(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"));
  AppConfig::loadFile(QDir(home.root()).filePath(QStringLiteral("missing.env")));
  EXPECT_EQ(AppConfig::baseUrlApi(), kDefault);
  EXPECT_EQ(AppConfig::baseUrlRpt(), kDefault);
  // The manifest has no default address, so a failed load leaves it empty.
  EXPECT_TRUE(AppConfig::updateManifestUrl().isEmpty());
  EXPECT_TRUE(home.logged(QStringLiteral("⚠️ Error cargando ")));

  home.clearLog();
  // Here the file can be read but fails validation, which has a log text of its own.
  load(QStringLiteral("BASE_URL_DESKTOP=\n"));
  EXPECT_TRUE(home.logged(QStringLiteral(": Configuración incompleta para ")));
}

TEST_F(AppConfigTest, GetLoadReadsTheBuildsAssetFile) {
  testsupport::runTask(AppConfig::getLoad());
  const QString env = AppConfig::environmentName(AppConfig::environment());
  EXPECT_TRUE(home.logged(QStringLiteral("✅ Archivo cargado: :/assets/.env.") + env));
  EXPECT_TRUE(home.logged(QStringLiteral("✅ Config loaded for ") + env));
  // The address depends on the asset file of the build's environment, so the test asks only that
  // there is one.
  EXPECT_FALSE(AppConfig::baseUrlApi().isEmpty());
  EXPECT_TRUE(home.logged(QStringLiteral("AppConfig baseUrlApi=") + AppConfig::baseUrlApi()));
}

TEST_F(AppConfigTest, GetLoadReadsTheFileTheSettingNames) {
  const QString path = QDir(home.root()).filePath(QStringLiteral("chosen.env"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("BASE_URL_DESKTOP=http://127.0.0.2:4711/RestVextoraServices/rest/\n");
  file.close();
  testsupport::setEnvironmentText("VEXTORA_CONFIG_FILE", path);
  testsupport::runTask(AppConfig::getLoad());
  // Removed before the checks, so that a later getLoad reads the asset file again.
  qunsetenv("VEXTORA_CONFIG_FILE");
  EXPECT_EQ(AppConfig::baseUrlApi(), QStringLiteral("http://127.0.0.2:4711/RestVextoraServices/rest/"));
  EXPECT_EQ(AppConfig::baseUrlRpt(), kDefault);
  EXPECT_TRUE(home.logged(QStringLiteral("✅ Archivo cargado: ") + path));
}

// A bare host gets https in front. A setting with a scheme keeps it along with its port, and its
// closing slash is not doubled. The company fallback follows the same pattern but ends in the path
// of the call itself.
TEST(DefaultAddress, HostSettingWithOrWithoutScheme) {
  qputenv("VEXTORA_DEFAULT_BACKEND_HOST", "api.example.invalid");
  EXPECT_EQ(AppConfig::defaultBackendAddress(), kDefault);
  qputenv("VEXTORA_DEFAULT_BACKEND_HOST", "http://127.0.0.2:18080/");
  EXPECT_EQ(AppConfig::defaultBackendAddress(), QStringLiteral("http://127.0.0.2:18080/RestVextoraServices/rest/"));
  qputenv("VEXTORA_COMPANY_FALLBACK_HOST", "empresas.example.invalid");
  EXPECT_EQ(AppConfig::companyListFallbackAddress(),
            QStringLiteral("https://empresas.example.invalid/RestVextoraServices/rest/Seguridadweb/getEmpresasAcc"));
  qunsetenv("VEXTORA_DEFAULT_BACKEND_HOST");
  qunsetenv("VEXTORA_COMPANY_FALLBACK_HOST");
}

}  // namespace
