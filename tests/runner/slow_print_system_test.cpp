// A ticket of the application module sent through the printers channel to a
// print system that takes its time over every question.
#include "hung_print_system.h"

#include "platform/channels/channel_registry.h"
#include "printing/print_deadline.h"
#include "printing/ticket_service.h"
#include "runner/printers/printers_channel.h"
#include "support/run_task.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using runner::printers::FakePrinterBackend;
using SlowPrintSystem = runnertest::HungPrintSystem;  // answers each question at its time

// The tests' budget for a ticket. The print system's answers in time come
// within a quarter of it, far inside it for a loaded machine's threads and
// event loop to carry them. What the test sees of the budget's end it sees
// through timers of its own thread, the thread that runs the ticket's
// time-outs too: timers fire in the order they are due however late the
// thread runs, so these checks hold on a busy machine as on a quiet one.
constexpr std::chrono::milliseconds kBudget = 4000ms;
// Started just before the ticket, so due before its budget ends.
constexpr std::chrono::milliseconds kStillWaiting = kBudget * 9 / 10;
// Started once the ticket's budget runs, so due after it has ended.
constexpr std::chrono::milliseconds kLateAnswers = kBudget * 9 / 8;

void startTimer(QTimer& timer, std::chrono::milliseconds after, std::function<void()> then) {
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, std::move(then));
  timer.start(after);
}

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
    std::vector<std::chrono::milliseconds> answerTimes;  // the answers in time; the later ones come at kLateAnswers
    bool ok;
    QString message;
    int askedByTheAnswer;  // questions the print system had been asked when the ticket's answer came
    int askedInAll;        // once it has answered all: none more for a caller that stopped waiting
  } cases[] = {
      // The offline test and the print call's open check are answered by an
      // eighth of the budget, the print call's offline check at a quarter.
      {"every answer in time", {kBudget / 8, kBudget / 8, kBudget / 4}, true, "Impresión enviada a " + destination,
       3, 3},
      // The offline test passes at a quarter of the budget; the print call's
      // first question is answered only after the budget. The ticket waits
      // for the print call until its budget ends, not half a budget from the
      // call's start (a time-out per call of half the budget), and fails
      // then, not after a whole budget of the call's own (which would let the
      // late answer through: a second question, and a job).
      {"the print call not answered in time", {kBudget / 4}, false, "Error imprimiendo en " + destination, 2, 2},
      // Not even the offline test is answered in time.
      {"the offline test not answered in time", {}, false, offline, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto printSystem = std::make_shared<SlowPrintSystem>(c.answerTimes);
    runnertest::JoinableWorkers workers;
    platform::ChannelRegistry::instance().removeHandler(runner::printers::kPrintersChannelName);
    ASSERT_TRUE(runner::printers::registerPrintersChannel(printSystem, workers.starter()));

    printing::TicketService service;
    bool ended = false;
    auto send = [&]() -> QCoro::Task<printing::PrintResult> {
      auto sending = service.printRawTicketText(destination, printing::PaperWidth::paper80, 0, std::nullopt,
                                                QStringLiteral("[L]Gracias por su compra"), false);
      const printing::PrintResult result = co_await std::move(sending);
      ended = true;
      co_return result;
    };
    bool waitedNearlyTheWholeBudget = false;
    QTimer stillWaiting;
    startTimer(stillWaiting, kStillWaiting, [&] { waitedNearlyTheWholeBudget = !ended; });
    auto ticket = send();  // its budget runs from here
    QTimer lateAnswers;
    startTimer(lateAnswers, kLateAnswers, [&printSystem] { printSystem->release(); });
    const printing::PrintResult result = testsupport::runTask(std::move(ticket));
    const int askedByTheAnswer = printSystem->asked();
    // The print system may answer what is left now: nothing it says any more
    // starts a job for a ticket that was reported as failed.
    printSystem->release();
    workers.join();
    runner::printers::closePrintersChannel();

    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.message.toStdString(), c.message.toStdString());
    if (!c.ok) {
      EXPECT_TRUE(waitedNearlyTheWholeBudget) << "a ticket that fails gives up only when its budget ends";
    }
    EXPECT_EQ(askedByTheAnswer, c.askedByTheAnswer);
    EXPECT_EQ(printSystem->asked(), c.askedInAll);
    const std::vector<FakePrinterBackend::Job> jobs = printSystem->jobs();
    EXPECT_EQ(jobs.size(), c.ok ? 1u : 0u);
    if (c.ok && jobs.size() == 1) {
      EXPECT_TRUE(jobs[0].isText);
      EXPECT_NE(jobs[0].text.find("Gracias por su compra"), std::string::npos) << jobs[0].text;
    }
  }
}

}  // namespace
