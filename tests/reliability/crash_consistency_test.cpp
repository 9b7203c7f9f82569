// Selling work killed at random moments, alone and beside the
// synchronisation's worker storing downloads: after every kill the database
// is whole, every sale reported committed is stored, and every invariant of
// the sales, saved carts, catalogue and downloads holds.
#include "crash_workload.h"

#include "backend/auth_storage.h"
#include "db/app_database.h"
#include "platform/log.h"
#include "platform/service_locator.h"

#include "support/temp_home.h"

#include <QDir>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How many kills: `kills`, or fewer when `seconds` are up first (never under
// `atLeast`); VX_CRASH_KILLS=2000 runs that many whatever they take.
struct KillPlan {
  int kills = 250;
  int atLeast = 100;
  std::optional<Clock::time_point> until;
  bool more(int done) const { return done < kills && (done < atLeast || !until || Clock::now() < *until); }
};
KillPlan killPlan(int kills, int atLeast, int seconds) {
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("VX_CRASH_KILLS", &ok);
  if (ok && n > 0) return {n, n, std::nullopt};
  return {kills, atLeast, Clock::now() + std::chrono::seconds(seconds)};
}

// The work a child runs: selling (with catalogue batches of the UI thread),
// or selling beside the synchronisation's worker storing downloads.
enum class Kind { Selling, SellingWhileDownloading };

// The sales that children reported committed: id and lines.
using Committed = std::map<qint64, int>;

// The child: its own connection to the file, which rolls back what the last
// kill left; the invariants checked, and every sale reported committed so far
// (the parent's, copied by the fork) looked up; then the work. Over
// `progress` it writes one byte "s" once it has checked and one after every
// step, "c<id>:<lines>;" after each sale committed, or "!" and the broken
// invariants.
[[noreturn]] void runChild(const QString& path, Kind kind, std::uint32_t seed, const Committed& committed, int progress) {
  platform::setLogSink([](const QString&) {});
  auto say = [progress](const QByteArray& text) {
    // One write each (at most a few dozen bytes): the pipe keeps it whole
    // whichever thread writes.
    if (::write(progress, text.constData(), size_t(text.size())) != text.size()) _exit(4);
  };
  try {
    auto database = std::make_shared<db::AppDatabase>(db::Connection::file(path));
    platform::ServiceLocator::instance().put<db::AppDatabase>(database, {.permanent = true});
    const QStringList broken = reliability::brokenInvariants(*database) + reliability::missingSales(*database, committed);
    if (!broken.isEmpty()) {
      say("!" + broken.join(QStringLiteral("; ")).toUtf8());
      _exit(5);
    }
    say("s");
    if (kind == Kind::Selling) {
      reliability::runWork(*database, seed, 1000000, [&] { say("s"); });
    } else {
      reliability::runWorkWithDownloads(
          *database, seed,
          {.tick = [&] { say("s"); },
           .saleCommitted = [&](qint64 id, int lines) { say(QStringLiteral("c%1:%2;").arg(id).arg(lines).toUtf8()); }});
    }
  } catch (const std::exception& e) {
    say(QByteArray("!the work failed: ") + e.what());
    _exit(3);
  }
  _exit(0);
}

// What a child said: how many bytes of progress (up to the count awaited), how
// long the last one took, the sales it committed and what it found broken.
struct Progress {
  int ticks = 0;
  Clock::duration lastTick{};
  std::string broken;
  Committed committed;
};

// Reads the child's reports: up to `count` ticks, or with `count` < 0 all it
// wrote until it ended (after the kill). Stops early when the child stops
// writing (it ended, or wrote nothing for a minute).
void readProgress(int channel, Progress& p, int count) {
  Clock::time_point before = Clock::now();
  char byte;
  pollfd fd{channel, POLLIN, 0};
  const auto next = [&] { return ::poll(&fd, 1, 60000) == 1 && ::read(channel, &byte, 1) == 1; };
  while (count < 0 || p.ticks < count) {
    if (!next()) break;
    if (byte == '!') {
      while (next()) p.broken += byte;
      break;
    }
    if (byte == 'c') {
      std::string sale;
      while (next() && byte != ';') sale += byte;
      const size_t colon = sale.find(':');
      if (byte == ';' && colon != std::string::npos) p.committed[std::stoll(sale.substr(0, colon))] = std::stoi(sale.substr(colon + 1));
      continue;
    }
    const Clock::time_point now = Clock::now();
    p.lastTick = now - before;
    before = now;
    ++p.ticks;
  }
}

class CrashConsistency : public testsupport::HomeTest {
 protected:
  // Kills children running `kind` of work after a random number of whole
  // steps, at a random moment within the next one, until `plan` is done;
  // then checks the database once more. Yields what the work did.
  reliability::WorkDone killRepeatedly(Kind kind, const KillPlan& plan) {
    backend::AuthStorage::setUserData(nlohmann::ordered_json{{"ciadefault", "001"}, {"usr_id", "ana"}});
    const QString path = QDir(home.root()).filePath("app_database.db");
    {
      db::AppDatabase database(db::Connection::file(path));
      reliability::seedCatalogue(database);
    }
    // Selling steps are short; with the downloads beside them a child runs
    // long enough for the worker's chunks.
    const int maxWholeSteps = kind == Kind::Selling ? 3 : 8;
    std::mt19937 rng(19);
    Committed committed;
    int kill = 0;
    for (; plan.more(kill); ++kill) {
      int channel[2];
      EXPECT_EQ(::pipe(channel), 0);
      const std::uint32_t seed = rng();
      std::fflush(nullptr);
      const pid_t child = ::fork();
      EXPECT_GE(child, 0);
      if (child == 0) {
        ::close(channel[0]);
        runChild(path, kind, seed, committed, channel[1]);
      }
      ::close(channel[1]);

      // The check, some whole steps, then a moment within the next one.
      const int awaited = 1 + int(rng() % (maxWholeSteps + 1));
      Progress progress;
      readProgress(channel[0], progress, awaited);
      const bool allTicks = progress.ticks == awaited;
      if (allTicks && progress.broken.empty()) {
        const auto span = std::chrono::duration_cast<std::chrono::microseconds>(progress.lastTick).count();
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % (span + 1)));
      }
      ::kill(child, SIGKILL);
      int status = 0;
      EXPECT_EQ(::waitpid(child, &status, 0), child);
      readProgress(channel[0], progress, -1);  // what it said before the kill
      ::close(channel[0]);
      committed.merge(progress.committed);
      if (!progress.broken.empty()) {
        ADD_FAILURE() << (kill ? "after kill " + std::to_string(kill) : "after the seed") << ": " << progress.broken;
        return {};
      }
      if (!(allTicks && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
        ADD_FAILURE() << "the child stopped by itself before kill " << kill + 1 << " (status " << status << ")";
        return {};
      }
    }

    db::AppDatabase database(db::Connection::file(path));
    reliability::WorkDone done;
    const QStringList broken = reliability::brokenInvariants(database, &done) + reliability::missingSales(database, committed);
    EXPECT_TRUE(broken.isEmpty()) << "after kill " << kill << ": " << broken.join("; ").toStdString();
    std::printf("%d kills: %d sales closed (%zu reported committed), %d carts saved, %d taken back, last sync at download %d\n",
                kill, done.closedSales, committed.size(), done.savedCarts, done.cartsTakenBack, done.downloadsRecorded);
    return done;
  }
};

TEST_F(CrashConsistency, WorkKilledAtRandomMomentsLeavesTheDatabaseWhole) {
  const reliability::WorkDone done = killRepeatedly(Kind::Selling, killPlan(250, 100, 60));
  // Every kind of work happened.
  EXPECT_GT(done.closedSales, 0);
  EXPECT_GT(done.savedCarts, 0);
  EXPECT_GT(done.cartsTakenBack, 0);
  EXPECT_TRUE(done.catalogueRewritten);
}

// The till sells while the synchronisation's worker stores downloads: its
// chunks pass the write gate in the background, end early when the till
// writes, and commit without a flush of their own; killed anywhere in that,
// every sale reported committed is stored whole, the search table is whole,
// and the last-sync time names no download whose rows are missing.
TEST_F(CrashConsistency, SellingWhileAWorkerStoresDownloadsKilledAtRandomMomentsLeavesTheDatabaseWhole) {
  const reliability::WorkDone done = killRepeatedly(Kind::SellingWhileDownloading, killPlan(40, 16, 40));
  EXPECT_GT(done.closedSales, 0);
  EXPECT_GT(done.downloadsRecorded, 0);
}

}  // namespace
