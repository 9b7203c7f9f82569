// The printers channel over the Windows spooler. Under Wine, the printers are
// the queues of a private CUPS scheduler (scripts/windows-test.sh): their
// jobs land in files of VX_CUPS_CAPTURE_DIR, which the tests read back.
#include "runner/printers/printers_channel.h"
#include "runner/printers/text_page_layout.h"
#include "runner/printers/win32/win32_printer_backend.h"
#include "runner/win32/text_conversion.h"
#include "support/channel_reply.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::ChannelValue;
using platform::MethodCall;
using platform::MethodReply;
using runner::printers::PrintersChannel;
using runner::printers::Win32PrinterBackend;

// The Windows path of the file where the queue's jobs land; empty without the scheduler.
std::string capturePath(const std::string& queue) {
  const char* folder = std::getenv("VX_CUPS_CAPTURE_DIR");
  if (!folder || !*folder) return {};
  // Wine shows the Unix root as drive Z:, so the folder /tmp/cups and the queue vx_receipt give
  // Z:\tmp\cups\vx_receipt.
  std::string path = std::string("Z:") + folder + "/" + queue;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The file's content once it has at least `size` bytes and ends with `tail`
// (or what is there after 30 s).
std::string waitForContent(const std::string& path, std::size_t size, const std::string& tail = {}) {
  std::string content;
  // 600 rounds of 50 ms make the 30 s. Each round opens and reads the file anew, so a file that
  // does not exist yet simply counts as empty, and a late one is still found.
  for (int i = 0; i < 600; ++i) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    content = read.str();
    // The size alone could be reached in the middle of a job; the tail shows that its last part
    // has arrived. An empty tail matches whatever is there.
    if (content.size() >= size && content.ends_with(tail)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return content;
}

// Spooler calls that take the first part of a job and then fail, as a printer
// unplugged half way does, and record how the job was ended.
struct HalfWay {
  // Static, because the spooler calls are plain function pointers and carry no object. Only one
  // job may therefore run on these calls at a time.
  static inline int goodCalls = 0;  // writes or pages that succeed before the failure
  static inline std::vector<std::string> ends;

  static BOOL WINAPI writePrinter(HANDLE printer, LPVOID bytes, DWORD size, LPDWORD written) {
    // The count is tested before it drops, so 1 lets one call through and fails the next. Rounding
    // up keeps the last byte from becoming an endless write of 0 bytes: 256 bytes go as 128, 64,
    // 32, 16, 8, 4, 2, 1 and 1, nine calls in all.
    if (goodCalls-- > 0) return WritePrinter(printer, bytes, (size + 1) / 2, written);  // half of what is left
    *written = 0;
    // ERROR_NOT_READY is 21, the number that the expected log texts below contain.
    SetLastError(ERROR_NOT_READY);
    return FALSE;
  }
  static int WINAPI startPage(HDC dc) {
    if (goodCalls-- > 0) return StartPage(dc);
    SetLastError(ERROR_NOT_READY);
    return 0;
  }
  // The system's call `end`, recorded by its name.
  template <auto end, const char* name, typename Handle>
  static auto WINAPI ending(Handle handle) {
    // Noted before the system's call is made, so the record holds whatever that call returns.
    ends.push_back(name);
    return end(handle);
  }
  // Named arrays with static storage, since a string literal cannot be a template argument.
  static constexpr char kEndDocPrinter[] = "EndDocPrinter", kAbortPrinter[] = "AbortPrinter", kEndDoc[] = "EndDoc",
                        kAbortDoc[] = "AbortDoc";
  // Starts a new case: it sets the count and forgets the endings of the case before, so call it
  // right before each backend is made. The order of the entries must follow the fields of
  // SpoolerCalls.
  static runner::printers::SpoolerCalls calls(int good) {
    goodCalls = good;
    ends.clear();
    return {writePrinter, ending<EndDocPrinter, kEndDocPrinter, HANDLE>, ending<AbortPrinter, kAbortPrinter, HANDLE>,
            startPage, ending<EndDoc, kEndDoc, HDC>, ending<AbortDoc, kAbortDoc, HDC>};
  }
};

// GoogleTest makes a new fixture object for each test, so no backend or channel is carried over
// from one test to the next.
class Win32Printers : public ::testing::Test {
 protected:
  MethodReply call(const std::string& method, ChannelValue arguments = nullptr) {
    const MethodCall sent{method, std::move(arguments)};
    return testsupport::replyOf([&](platform::MethodResult result) { channel.handlePrintersCall(sent, result); });
  }
  void requirePrinters() {
    if (capturePath("vx_receipt").empty()) GTEST_SKIP() << "no private CUPS scheduler behind the spooler";
  }

  // Must stay above `channel`: members are initialised in the order of their declaration, and the
  // channel is built from this pointer.
  std::shared_ptr<Win32PrinterBackend> backend = std::make_shared<Win32PrinterBackend>();
  PrintersChannel channel{backend};
};

// Needs no scheduler, as each reply is settled by the arguments or the method name alone. A bad
// argument gives an error with a message; a method the channel does not know gives NotImplemented.
TEST_F(Win32Printers, ArgumentsAreCheckedBeforeTheSpoolerIsAsked) {
  const struct {
    const char* method;
    ChannelValue arguments;
    const char* message;
  } cases[] = {
      {"isPrinterOffline", nullptr, "Expected a map with printerName"},
      {"printToPrinter", {{"printerName", 7}, {"bytes", "x"}}, "printerName must be a string"},
      {"printToPrinter", {{"printerName", "vx_receipt"}, {"bytes", "x"}}, "bytes must be a list or Uint8List"},
      {"printTextToPrinter", {{"text", "x"}}, "Missing printerName or text"},
  };
  for (const auto& c : cases) {
    const MethodReply reply = call(c.method, c.arguments);
    EXPECT_EQ(reply.kind, MethodReply::Kind::Error) << c.method;
    EXPECT_EQ(reply.errorCode, "invalid_arguments");
    EXPECT_EQ(reply.errorMessage, c.message);
  }
  EXPECT_EQ(call("printPdf").kind, MethodReply::Kind::NotImplemented);
}

TEST_F(Win32Printers, UnknownPrintersAreOfflineAndTakeNoJob) {
  for (const char* name : {"", "No Such Printer \xc3\xb1"}) {
    EXPECT_EQ(call("isPrinterOffline", {{"printerName", name}}).value, true) << name;
    // The bytes are a valid list, so the false comes from the printer's name and not from the
    // argument checks.
    EXPECT_EQ(call("printToPrinter", {{"printerName", name}, {"bytes", ChannelValue::array({27})}}).value, false);
    EXPECT_EQ(call("printTextToPrinter", {{"printerName", name}, {"text", "x"}}).value, false);
  }
  EXPECT_EQ(call("printTextToPrinter", {{"printerName", "vx_receipt"}, {"text", ""}}).value, false);
}

TEST_F(Win32Printers, ListsThePrintersAndTheDefault) {
  requirePrinters();
  const MethodReply list = call("getInstalledPrinters");
  ASSERT_EQ(list.kind, MethodReply::Kind::Success);
  std::vector<std::string> names;
  for (const ChannelValue& name : list.value) names.push_back(name.get<std::string>());
  // Only membership is checked, so further queues on the machine do no harm.
  EXPECT_NE(std::find(names.begin(), names.end(), "vx_receipt"), names.end()) << list.value.dump();
  EXPECT_NE(std::find(names.begin(), names.end(), "vx_office"), names.end()) << list.value.dump();
  EXPECT_EQ(call("getDefaultPrinter").value, "vx_receipt");
  EXPECT_EQ(call("isPrinterOffline", {{"printerName", "vx_receipt"}}).value, false);
}

TEST_F(Win32Printers, ARawJobReachesThePrinterByteForByte) {
  requirePrinters();
  // Every byte value once, zero and line ends included, so that a cut at a zero or a translation
  // of line ends would show.
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  ChannelValue listed = ChannelValue::array();
  // 256 + 'A' is 321, whose low eight bits are 65, the 'A' again; -1 keeps 255.
  for (int value : {27, 64, 256 + 'A', -1}) listed.push_back(value);  // low bits: ESC @ A 0xFF

  EXPECT_EQ(call("printToPrinter", {{"printerName", "vx_receipt"}, {"bytes", ChannelValue::binary(all)}}).value, true);
  // The reply can come before the job is done. Waiting here puts the first job into the file
  // before the second is sent, which fixes the order compared below.
  EXPECT_TRUE(runner::printers::waitForRunningJobs(std::chrono::seconds(30)));
  EXPECT_EQ(call("printToPrinter", {{"printerName", "vx_receipt"}, {"bytes", listed}}).value, true);
  EXPECT_TRUE(runner::printers::waitForRunningJobs(std::chrono::seconds(30)));

  const std::string expected = std::string(all.begin(), all.end()) + std::string("\x1b@A\xff", 4);
  // The whole file is compared: 256 bytes and then 4. It must be empty at the start, so no earlier
  // test may print a job to this queue.
  EXPECT_EQ(waitForContent(capturePath("vx_receipt"), expected.size(), "\x1b@A\xff"), expected);
  // One title line per job: 18 characters and the line end make 19, twice is 38.
  EXPECT_EQ(waitForContent(capturePath("vx_receipt") + ".titles", 38), "Vextora Ticket POS\nVextora Ticket POS\n");
}

TEST_F(Win32Printers, ATextJobIsDrawnOnThePrintersPage) {
  requirePrinters();
  std::string text;
  // Six short lines, with a letter outside ASCII and a tab, which fit on the single page expected
  // below.
  for (int i = 0; i < 3; ++i) text += std::string(48, '-') + "\n[" + std::to_string(i) + "] Caf\xc3\xa9\t$2.50\n";
  EXPECT_EQ(call("printTextToPrinter", {{"printerName", "vx_office"}, {"text", text}}).value, true);
  EXPECT_TRUE(runner::printers::waitForRunningJobs(std::chrono::seconds(30)));
  // The capture is PostScript, and its closing %%EOF line marks a complete job; 100 bytes is just
  // a lower limit.
  const std::string job = waitForContent(capturePath("vx_office"), 100, "%%EOF\n");
  EXPECT_NE(job.find("%%Title: Vextora Ticket POS"), std::string::npos) << job.substr(0, 300);
  EXPECT_NE(job.find("%%Pages: 1"), std::string::npos);
}

// A job the spooler stops taking half way is aborted, not ended (which would
// print the part it has: a ticket cut short), and the program's log says so.
// Wine's AbortPrinter does nothing, so its queue still prints the part: what
// is shown here is how the program ends the job.
TEST_F(Win32Printers, AJobThatFailsHalfWayIsAbortedNotEnded) {
  requirePrinters();
  const std::vector<std::uint8_t> ticket(256, 'x');
  std::string text;
  // Long enough to need a second page, which the "text, half" case must reach in order to fail
  // there.
  for (int i = 0; i < 300; ++i) text += "Line " + std::to_string(i) + "\n";
  const struct {
    const char* job;
    // Counts writes for the raw jobs and pages for the text jobs; 100 is more than either job
    // uses.
    int goodCalls;
    std::vector<std::string> ends;
    // Empty stands for a job that succeeds: the loop then expects true and a silent log.
    const char* said;
  } cases[] = {
      {"raw, whole", 100, {"EndDocPrinter"}, ""},
      {"raw, half", 1, {"AbortPrinter"}, "failed after 128 of 256 bytes (error 21): it was aborted, not printed"},
      {"raw, nothing", 0, {"AbortPrinter"}, "failed after 0 of 256 bytes (error 21)"},
      {"text, whole", 100, {"EndDoc"}, ""},
      {"text, half", 1, {"AbortDoc"}, "failed on page 2 (error 21): it was aborted, not printed"},
  };
  for (const auto& c : cases) {
    Win32PrinterBackend halfWay(HalfWay::calls(c.goodCalls));
    const bool raw = std::string(c.job).starts_with("raw");
    testing::internal::CaptureStderr();
    // Called on the backend itself, not through the channel, so the result is the job's own and
    // the log and the endings are complete when it returns.
    const bool done = raw ? halfWay.runRawPrintJob("vx_receipt", ticket) : halfWay.runTextPrintJob("vx_office", text);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(done, *c.said == 0) << c.job;
    EXPECT_EQ(HalfWay::ends, c.ends) << c.job;
    if (*c.said) {
      EXPECT_NE(said.find("[Runner] the print job for \"vx_"), std::string::npos) << c.job << ": " << said;
      EXPECT_NE(said.find(c.said), std::string::npos) << c.job << ": " << said;
    } else {
      EXPECT_EQ(said, "") << c.job;
    }
  }
}

TEST_F(Win32Printers, TheTicketsColumnsFitInsideThePrintableArea) {
  requirePrinters();
  const std::wstring device = runner::win32::utf8ToWide("vx_office");
  HDC dc = CreateDCW(L"WINSPOOL", device.c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  const int horizontal = GetDeviceCaps(dc, HORZRES);
  // More columns leave less room for each: on a width of 4800 pixels, 200 columns allow an advance
  // of 24 at most.
  for (const int columns : {32, 48, 200}) {
    const runner::printers::TextJobLayout layout = runner::printers::layoutTextJob(dc, columns);
    EXPECT_GE(layout.area.left, 0);
    EXPECT_LE(layout.area.right, horizontal);
    EXPECT_GT(layout.advance, 0);
    EXPECT_LE(layout.advance * columns, layout.area.width()) << columns << " columns";
    // A point is 1/72 inch, so the limit in pixels is points times dots per inch over 72: 12
    // points at 600 dpi are 100 pixels.
    EXPECT_LE(layout.height, MulDiv(runner::printers::kTextJobMaxPoints, GetDeviceCaps(dc, LOGPIXELSY), 72));
    // The caller owns the layout's font, and each round makes a new one.
    if (layout.font) DeleteObject(layout.font);
  }
  DeleteDC(dc);
}

}  // namespace
