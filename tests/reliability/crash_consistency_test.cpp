// Selling work killed at random moments: after every kill the database is
// whole and every invariant of the sales, saved carts and catalogue holds.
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
#include <memory>
#include <optional>
#include <string>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How many kills: 250, or fewer when a minute is up first (never under 100);
// VX_CRASH_KILLS=2000 runs that many whatever they take.
struct KillPlan {
  int kills = 250;
  int atLeast = 100;
  std::optional<Clock::time_point> until = Clock::now() + std::chrono::seconds(60);
  bool more(int done) const { return done < kills && (done < atLeast || !until || Clock::now() < *until); }
};
KillPlan killPlan() {
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("VX_CRASH_KILLS", &ok);
  if (ok && n > 0) return {n, n, std::nullopt};
  return {};
}

// A child is killed after 0 to this many whole steps of work, somewhere in the next.
constexpr int kMaxWholeSteps = 3;

// The child: its own connection to the file, which rolls back what the last
// kill left; the invariants checked; then the work. Over `progress` it writes
// one byte once it has checked and one after every step, or "!" and the
// broken invariants.
[[noreturn]] void runChild(const QString& path, std::uint32_t seed, int progress) {
  platform::setLogSink([](const QString&) {});
  auto say = [progress](const QByteArray& text) {
    if (::write(progress, text.constData(), size_t(text.size())) != text.size()) _exit(4);
  };
  try {
    auto database = std::make_shared<db::AppDatabase>(db::Connection::file(path));
    platform::ServiceLocator::instance().put<db::AppDatabase>(database, {.permanent = true});
    const QStringList broken = reliability::brokenInvariants(*database);
    if (!broken.isEmpty()) {
      say("!" + broken.join(QStringLiteral("; ")).toUtf8());
      _exit(5);
    }
    say("s");
    reliability::runWork(*database, seed, 1000000, [&] { say("s"); });
  } catch (const std::exception& e) {
    say(QByteArray("!the work failed: ") + e.what());
    _exit(3);
  }
  _exit(0);
}

// What a child said: how many bytes of progress (up to the count awaited), how
// long the last one took, and what it found broken.
struct Progress {
  int ticks = 0;
  Clock::duration lastTick{};
  std::string broken;
};

// Reads up to `count` bytes of progress; stops early when the child stops
// writing (it ended, or wrote nothing for a minute).
Progress awaitProgress(int channel, int count) {
  Progress p;
  Clock::time_point before = Clock::now();
  char byte;
  while (p.ticks < count) {
    pollfd fd{channel, POLLIN, 0};
    if (::poll(&fd, 1, 60000) != 1 || ::read(channel, &byte, 1) != 1) break;
    if (byte == '!') {
      while (::poll(&fd, 1, 60000) == 1 && ::read(channel, &byte, 1) == 1) p.broken += byte;
      break;
    }
    const Clock::time_point now = Clock::now();
    p.lastTick = now - before;
    before = now;
    ++p.ticks;
  }
  return p;
}

class CrashConsistency : public testsupport::HomeTest {};

TEST_F(CrashConsistency, WorkKilledAtRandomMomentsLeavesTheDatabaseWhole) {
  backend::AuthStorage::setUserData(nlohmann::ordered_json{{"ciadefault", "001"}, {"usr_id", "ana"}});
  const QString path = QDir(home.root()).filePath("app_database.db");
  {
    db::AppDatabase database(db::Connection::file(path));
    reliability::seedCatalogue(database);
  }

  std::mt19937 rng(19);
  const KillPlan plan = killPlan();
  int kill = 0;
  for (; plan.more(kill); ++kill) {
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const std::uint32_t seed = rng();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(channel[0]);
      runChild(path, seed, channel[1]);
    }
    ::close(channel[1]);

    // The check, some whole steps, then a moment within the next one.
    const int awaited = 1 + int(rng() % (kMaxWholeSteps + 1));
    const Progress progress = awaitProgress(channel[0], awaited);
    if (progress.ticks == awaited) {
      const auto span = std::chrono::duration_cast<std::chrono::microseconds>(progress.lastTick).count();
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % (span + 1)));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(channel[0]);
    ASSERT_TRUE(progress.broken.empty()) << (kill ? "after kill " + std::to_string(kill) : "after the seed")
                                         << ": " << progress.broken;
    ASSERT_TRUE(progress.ticks == awaited && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child stopped by itself before kill " << kill + 1 << " (status " << status << ")";
  }

  db::AppDatabase database(db::Connection::file(path));
  reliability::WorkDone done;
  const QStringList broken = reliability::brokenInvariants(database, &done);
  EXPECT_TRUE(broken.isEmpty()) << "after kill " << kill << ": " << broken.join("; ").toStdString();
  std::printf("%d kills: %d sales closed, %d carts saved, %d taken back\n", kill, done.closedSales, done.savedCarts,
              done.cartsTakenBack);
  // Every kind of work happened.
  EXPECT_GT(done.closedSales, 0);
  EXPECT_GT(done.savedCarts, 0);
  EXPECT_GT(done.cartsTakenBack, 0);
  EXPECT_TRUE(done.catalogueRewritten);
}

}  // namespace
