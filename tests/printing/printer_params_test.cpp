// Printer parameters and the printer destination grammar.
#include "printing_fixture.h"

#include "printing/printer_destination.h"
#include "printing/printer_params.h"
#include "printing/ticket_service.h"

#include "platform/settings.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace printing;

namespace {

TEST(PrinterParamsRules, PaperTemplatePathAndFlags) {
  const struct {
    const char* text;
    PaperWidth paper;
  } papers[] = {{"MM58", PaperWidth::paper58}, {"80mm", PaperWidth::paper80}, {"mm72", PaperWidth::paper72},
                {"", PaperWidth::paper80},     {"5872", PaperWidth::paper58}};
  for (const auto& c : papers) EXPECT_EQ(parsePaper(QString::fromUtf8(c.text)), c.paper) << c.text;

  const struct {
    const char* path;
    const char* resolved;
  } paths[] = {{"", "assets/print_templates/invoice.txt"},
               {"   ", "assets/print_templates/invoice.txt"},
               {"ticket.txt", "assets/print_templates/ticket.txt"},
               {"C:/plantillas/t.txt", "C:/plantillas/t.txt"},
               {"C:\\plantillas\\t.txt", "assets/print_templates/C:\\plantillas\\t.txt"}};
  for (const auto& c : paths) EXPECT_EQ(resolveTemplatePath(QString::fromUtf8(c.path)), QString::fromUtf8(c.resolved));

  const struct {
    Json value;
    std::optional<bool> flag;
  } flags[] = {{true, true}, {0, false}, {2, true}, {"YES", true}, {"no", false}, {"1", true},
               {" true", std::nullopt}, {2.0, std::nullopt}, {nullptr, std::nullopt}, {"si", std::nullopt}};
  for (const auto& c : flags) EXPECT_EQ(parseBoolLike(c.value), c.flag) << c.value.dump();
}

TEST(PrinterDestinationGrammar, KindsAndWhatTheyCarry) {
  EXPECT_EQ(resolveWindowsPrinterName("printer://  Caja 1 "), "Caja 1");
  EXPECT_EQ(resolveWindowsPrinterName("Printer:Barra"), "Barra");
  EXPECT_EQ(resolveWindowsPrinterName("printer://"), std::nullopt);
  EXPECT_EQ(resolveWindowsPrinterName("10.0.0.5"), std::nullopt);

  EXPECT_TRUE(isUsbDestination("USB://0x04B8:0x0202"));
  EXPECT_TRUE(isUsbDestination("/dev/bus/usb/001/002"));
  const auto ids = parseUsbVendorProduct("usb://0x04B8:0x0202");
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->vendorId, 1208);
  EXPECT_EQ(ids->productId, 514);
  EXPECT_FALSE(parseUsbVendorProduct("USB://0x04B8:0x0202"));
  EXPECT_FALSE(parseUsbVendorProduct("usb://0xFFFFFFFFFFFF:0x1"));

  EXPECT_TRUE(isBtDestination("AA-BB-CC-DD-EE-FF"));
  EXPECT_TRUE(isBtDestination("aa:bb:cc-dd:ee:ff"));
  EXPECT_FALSE(isBtDestination("aa:bb:cc:dd:ee"));
  EXPECT_FALSE(isBtDestination("AA-BB-CC-DD-EE-FF\n"));  // the address and nothing after it
  EXPECT_EQ(parseBtAddress("bt://AA:BB:CC:DD:EE:FF"), "AA:BB:CC:DD:EE:FF");
  EXPECT_EQ(parseBtAddress(" aa:bb:cc:dd:ee:ff "), "aa:bb:cc:dd:ee:ff");
  EXPECT_EQ(parseBtAddress("10.0.0.5"), std::nullopt);

  const struct {
    const char* destination;
    const char* host;
    int port;
  } network[] = {{"tcp://10.0.0.5:9101", "10.0.0.5", 9101}, {"tcp://10.0.0.5", "10.0.0.5", 9200},
                 {"10.0.0.5:abc", "10.0.0.5", 9200},        {"10.0.0.5", "10.0.0.5", 9200},
                 {"10.0.0.5:9105:x", "10.0.0.5", 9105},     {"tcp://bad host:1", "tcp://bad host:1", 9200}};
  for (const auto& c : network) {
    const NetworkEndpoint endpoint = networkEndpoint(QString::fromUtf8(c.destination), 9200);
    EXPECT_EQ(endpoint.host, QString::fromUtf8(c.host)) << c.destination;
    EXPECT_EQ(endpoint.port, c.port) << c.destination;
  }
}

using LoadPrinterParams = printingtest::PrintingTest;

TEST_F(LoadPrinterParams, DefaultsWithoutRowOrSession) {
  TicketService service;
  const PrinterParams expected = PrinterParams::defaults();
  EXPECT_EQ(expected.destination, platform::Settings::defaultPrinterHost());
  EXPECT_EQ(expected.toString(),
            QStringLiteral("PrinterParams(destination: %1, port: 9100, paper: PaperWidth.paper80, templatePath: "
                           "assets/print_templates/invoice.txt, templateIsAsset: true, saveRendered: false, "
                           "usbVendorId: null, usbProductId: null)")
                .arg(platform::Settings::defaultPrinterHost()));
  EXPECT_EQ(testsupport::runTask(service.loadPrinterParams(database)), expected);

  addParameters();
  platform::KeyValueStore::instance().remove("user_data");  // no session: company "000" has no row
  EXPECT_EQ(testsupport::runTask(service.loadPrinterParams(database)), expected);
}

TEST_F(LoadPrinterParams, ReadsTheCompanyRow) {
  addParameters("usb://0x04b8:0x0202", 0, "MM58", "ticket.txt", false, true);
  TicketService service;
  const PrinterParams params = testsupport::runTask(service.loadPrinterParams(database));
  EXPECT_EQ(params.destination, "usb://0x04b8:0x0202");
  EXPECT_EQ(params.port, 0);
  EXPECT_EQ(params.paper, PaperWidth::paper58);
  EXPECT_EQ(params.templatePath, "assets/print_templates/ticket.txt");
  EXPECT_FALSE(params.templateIsAsset);
  EXPECT_TRUE(params.saveRendered);
  EXPECT_EQ(params.usbVendorId, 0x04b8);
  EXPECT_EQ(params.usbProductId, 0x0202);
}

TEST(PrinterParamsFromJson, MissingAndOddEntriesFallBack) {
  const PrinterParams params = PrinterParams::fromRowJson(
      Json{{"port", "abc"}, {"templateIsAsset", 2}, {"TemplateIsAsset", false}, {"rendered", nullptr},
           {"saveRendered", "YES"}});
  EXPECT_EQ(params.destination, platform::Settings::defaultPrinterHost());
  EXPECT_EQ(params.port, 9100);
  EXPECT_EQ(params.paper, PaperWidth::paper80);
  EXPECT_EQ(params.templatePath, "assets/print_templates/invoice.txt");
  EXPECT_TRUE(params.templateIsAsset);  // 2 is neither: the default
  EXPECT_TRUE(params.saveRendered);     // "rendered" null: "saveRendered" is read

  EXPECT_EQ(PrinterParams::fromRowJson(Json::object()).templateIsAsset, true);
  EXPECT_EQ(PrinterParams::fromRowJson(Json{{"TemplateIsAsset", "false"}}).templateIsAsset, false);
}

}  // namespace
