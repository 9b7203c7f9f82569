#pragma once

// The background synchronisation: one service per process that downloads the
// company's catalogue and master data and uploads pending customers, orders
// and sales, once when it starts and then on a periodic timer. Reached only
// through `syncServiceProvider`.
#include "platform/provider_container.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace db {
class AppDatabase;
}

namespace backend {

class CycleOwner;
class HttpClient;
class SyncStore;

// A progress event of the synchronisation (no fields).
struct SyncProgress {};

class SyncService : public QObject, public std::enable_shared_from_this<SyncService> {
  Q_OBJECT
 public:
  static constexpr int kDefaultIntervalMinutes = 25;

  // The one service: the existing one, or a new one over `database` and `httpClient`.
  static std::shared_ptr<SyncService> create(std::shared_ptr<db::AppDatabase> database,
                                             std::shared_ptr<HttpClient> httpClient);
  // The one service, or none.
  static std::shared_ptr<SyncService> instance();
  // Forgets the process's service, so that the next `create` makes one over
  // the database then in use (tests only).
  static void resetInstanceForTests();
  ~SyncService() override;

  // Reads the company and the interval, puts back to "P" the orders left "E"
  // by a send no longer running, launches one cycle and creates the timer
  // when there is none. Completes once the cycle has been launched.
  QCoro::Task<void> startBackgroundSync(platform::Ref ref);
  QCoro::Task<void> initInterval();
  void pause();
  void resume();
  void stopBackgroundSync();
  void dispose();
  // The program ends (platform::ProgramQuit::quitting): no cycle starts or
  // resumes from now on, and the running one sends nothing more; a post on
  // its way runs to its answer, which is stored, and the cycle then ends.
  void stopForQuit();

  // One cycle; returns at once when logged out, paused or already running.
  // A cycle belongs to the session and company stored when it starts: once
  // they no longer hold (a company switch, a logout, another login) it
  // stops at once, sending, storing and stamping nothing more; a cycle asked
  // for meanwhile runs once it has ended, and otherwise the stopped one runs
  // again as soon as the session is its user's in its company again. A
  // cycle that ran ends with SyncEvents::cycleEnded naming its own company.
  QCoro::Task<void> syncAll(platform::Ref ref);
  // The last-synchronisation time of the session's company, read and written.
  std::optional<QDateTime> getLastSyncTime();
  void setLastSyncTime(const QDateTime& time);

  std::chrono::seconds syncInterval() const { return _syncInterval; }
  bool isPaused() const { return _isPaused; }
  bool isSyncing() const { return _isSyncing; }
  bool hasTimer() const;
  QString company() const { return _ciadefault; }

 signals:
  // The progress stream (broadcast; nothing is required to listen).
  void progress(backend::SyncProgress event);

 private slots:
  // The timer's tick: a cycle when the kept reference reads a login.
  void onTick();

 private:
  SyncService(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<HttpClient> httpClient);

  void readCompany();
  void addProgress();
  bool needsFullCatalogSync(const QString& company);
  std::optional<QDateTime> lastSyncTimeOf(const QString& company);
  void setLastSyncTimeOf(const QString& company, const QDateTime& time);
  // Steps 5 to 11 of a cycle, for the session and company of its start.
  QCoro::Task<void> runCycle(platform::Ref& ref, const CycleOwner& owner, QDateTime cycleStamp);
  // The 17 entities and the product images; false when one failed. Throws
  // CycleStopped when the owner no longer holds.
  QCoro::Task<bool> downloadCatalogue(platform::Ref& ref, const CycleOwner& owner,
                                      const std::optional<QDateTime>& since);
  void releaseInterruptedOrders();
  // Stores the states of records the back end accepted while the database
  // could not take them (SyncStore::storeKeptAnswers): first thing in every
  // cycle, before anything is posted.
  void storeKeptAnswers();
  // Runs the cycle a session change stopped, when the session is again its
  // user's in its company; nothing once the service is disposed of.
  void resumeInterrupted();

  std::shared_ptr<HttpClient> _httpClient;
  std::shared_ptr<db::AppDatabase> _db;
  QTimer* _timer = nullptr;
  std::chrono::seconds _syncInterval{kDefaultIntervalMinutes * 60};
  bool _isPaused = false;
  bool _isSyncing = false;
  bool _customersStored = false;  // the running cycle stored customer rows
  bool _catalogueStored = false;  // ... and rows the till's product screens show
  bool _disposed = false;
  bool _quitting = false;  // stopped for the program's end
  QString _ciadefault = QStringLiteral("000");
  std::optional<platform::Ref> _timerRef;
  const CycleOwner* _running = nullptr;       // the owner of the running cycle
  std::optional<platform::Ref> _deferred;    // a cycle asked for while a stopped one ends
  struct Interrupted {
    platform::Ref ref;
    QString user;
    QString company;
  };
  std::optional<Interrupted> _interrupted;   // a stopped cycle that nothing asked again
  std::unique_ptr<SyncStore> _store;
};

}  // namespace backend

Q_DECLARE_METATYPE(backend::SyncProgress)
