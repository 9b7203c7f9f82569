// A ticket of the application module sent through the printers channel to a
// print system that takes its time over every question.
#include "hung_print_system.h"

#include "platform/channels/channel_registry.h"
#include "printing/print_deadline.h"
#include "printing/ticket_service.h"
#include "runner/printers/printers_channel.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using runner::printers::FakePrinterBackend;
using SlowPrintSystem = runnertest::HungPrintSystem;  // answers each question after its delay

// The tests' budget for a ticket; each print system's delay is a share of it.
constexpr std::chrono::milliseconds kBudget = 1200ms;

class TicketOnASlowPrintSystem : public ::testing::Test {
 protected:
  void SetUp() override { printing::setPrintTimeBudget(kBudget); }
  void TearDown() override {
    printing::setPrintTimeBudget(printing::kPrintTimeBudget);
    runner::printers::closePrintersChannel();
  }
};

TEST_F(TicketOnASlowPrintSystem, PrintsWhenEachAnswerComesInTimeAndElseFailsOnceWithinTheBudget) {
  const QString destination = QStringLiteral("printer://vx_ready");
  const QString offline = QStringLiteral(
      "La impresora \"vx_ready\" está apagada o desconectada. Enciéndala/conéctela e imprima nuevamente desde el "
      "listado de ventas.");
  const struct {
    const char* what;
    std::chrono::milliseconds delay;
    bool ok;
    QString message;
    int askedByTheAnswer;  // questions the print system had been asked when the ticket's answer came
    int askedInAll;        // once it has answered all: none more for a caller that stopped waiting
  } cases[] = {
      // The offline test, then the print call's open and offline checks: three
      // questions, well within the budget together. (With one time-out per
      // call of half the budget, the print call's two questions used it all.)
      {"a quarter of the budget each", kBudget / 4, true, "Impresión enviada a " + destination, 3, 3},
      // The offline test passes; the print call's first question is still
      // unanswered when the budget ends: the ticket fails then, not after a
      // time-out of its own for the print call.
      {"two thirds of the budget each", kBudget * 2 / 3, false, "Error imprimiendo en " + destination, 2, 2},
      // Not even the offline test is answered in time.
      {"twice the budget each", kBudget * 2, false, offline, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto printSystem = std::make_shared<SlowPrintSystem>(c.delay);
    runnertest::JoinableWorkers workers;
    platform::ChannelRegistry::instance().removeHandler(runner::printers::kPrintersChannelName);
    ASSERT_TRUE(runner::printers::registerPrintersChannel(printSystem, workers.starter()));

    printing::TicketService service;
    const printing::PrintResult result = testsupport::runTask(service.printRawTicketText(
        destination, printing::PaperWidth::paper80, 0, std::nullopt, QStringLiteral("[L]Gracias por su compra"), false));
    const int askedByTheAnswer = printSystem->asked();
    // The print system may answer what is left now: nothing it says any more
    // starts a job for a ticket that was reported as failed.
    printSystem->release();
    workers.join();
    runner::printers::closePrintersChannel();

    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.message.toStdString(), c.message.toStdString());
    EXPECT_EQ(askedByTheAnswer, c.askedByTheAnswer);
    EXPECT_EQ(printSystem->asked(), c.askedInAll);
    const std::vector<FakePrinterBackend::Job> jobs = printSystem->jobs();
    ASSERT_EQ(jobs.size(), c.ok ? 1u : 0u);
    if (c.ok) {
      EXPECT_TRUE(jobs[0].isText);
      EXPECT_NE(jobs[0].text.find("Gracias por su compra"), std::string::npos) << jobs[0].text;
    }
  }
}

}  // namespace
