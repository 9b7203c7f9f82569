#pragma once

// A VFS over SQLite's default one that watches what reaches the disk: for
// each file, the bytes written to it since it was last synced and by which
// thread, and each sync with what it flushed and how long it took. It can
// also make the syncs of some files fail, as on a disk that has gone. Header
// only, for the tests and the benchmarks alike.
#include <QtGlobal>

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FlushWatch {
 public:
  struct Sync {
    std::thread::id thread;
    std::string file;
    qint64 ownBytes = 0;     // written by the syncing thread since the file's last sync
    qint64 othersBytes = 0;  // written by other threads since then
    std::chrono::nanoseconds took{};
  };

  // Makes the watch the default VFS of the connections opened from now on;
  // the default before it comes back when the watch ends. One at a time.
  FlushWatch() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.real = sqlite3_vfs_find(nullptr);
    s.vfs = *s.real;
    s.vfs.zName = "vx-flush-watch";
    s.vfs.szOsFile = int(sizeof(File)) + s.real->szOsFile;
    s.vfs.pAppData = s.real;
    s.vfs.pNext = nullptr;
    s.vfs.xOpen = &open;
    s.unsynced.clear();
    s.syncs.clear();
    s.failing.clear();
    sqlite3_vfs_register(&s.vfs, 1);
  }
  ~FlushWatch() {
    State& s = state();
    sqlite3_vfs_unregister(&s.vfs);
    sqlite3_vfs_register(s.real, 1);
  }
  FlushWatch(const FlushWatch&) = delete;
  FlushWatch& operator=(const FlushWatch&) = delete;

  // The syncs so far (since the start or the last `clear`).
  std::vector<Sync> syncs() const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.syncs;
  }
  void clear() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.syncs.clear();
  }
  // From now on the syncs of files whose name ends in `suffix` ("-wal") fail
  // with SQLITE_IOERR_FSYNC and flush nothing; an empty suffix: none fails.
  void failSyncsOf(std::string suffix) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.failing = std::move(suffix);
  }
  // How long the calling thread has spent in syncs so far.
  static std::chrono::nanoseconds flushedOnThisThread() { return flushed(); }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
    std::string name;
  };
  struct State {
    std::mutex mutex;
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
    std::map<std::string, std::map<std::thread::id, qint64>> unsynced;
    std::vector<Sync> syncs;
    std::string failing;  // suffix of the files whose syncs fail
  };
  static State& state() {
    static State* s = new State;  // outlives every connection
    return *s;
  }
  static std::chrono::nanoseconds& flushed() {
    thread_local std::chrono::nanoseconds total{};
    return total;
  }
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* realVfs = static_cast<sqlite3_vfs*>(vfs->pAppData);
    auto* file = new (f) File{{}, reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(File)),
                              name ? std::string(name) : std::string()};
    file->base.pMethods = nullptr;
    const int rc = realVfs->xOpen(realVfs, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK || !file->real->pMethods) {
      if (file->real->pMethods) file->real->pMethods->xClose(file->real);
      file->~File();
      f->pMethods = nullptr;
      return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
    }
    file->base.pMethods = &methods();
    return SQLITE_OK;
  }

  static const sqlite3_io_methods& methods() {
    static const sqlite3_io_methods m = {
        3,
        [](sqlite3_file* f) {
          auto* file = reinterpret_cast<File*>(f);
          const int rc = file->real->pMethods->xClose(file->real);
          file->~File();
          return rc;
        },
        [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
          return real(f)->pMethods->xRead(real(f), data, amount, offset);
        },
        [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
          const int rc = real(f)->pMethods->xWrite(real(f), data, amount, offset);
          if (rc == SQLITE_OK) {
            State& s = state();
            std::lock_guard lock(s.mutex);
            s.unsynced[reinterpret_cast<File*>(f)->name][std::this_thread::get_id()] += amount;
          }
          return rc;
        },
        [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
        [](sqlite3_file* f, int flags) {
          Sync sync;
          sync.thread = std::this_thread::get_id();
          sync.file = reinterpret_cast<File*>(f)->name;
          State& s = state();
          {
            std::lock_guard lock(s.mutex);
            const std::string& failing = s.failing;
            if (!failing.empty() && sync.file.size() >= failing.size() &&
                sync.file.compare(sync.file.size() - failing.size(), failing.size(), failing) == 0) {
              s.syncs.push_back(std::move(sync));
              return SQLITE_IOERR_FSYNC;
            }
            // What this sync flushes: every write to the file before it.
            for (const auto& [thread, bytes] : s.unsynced[sync.file]) {
              (thread == sync.thread ? sync.ownBytes : sync.othersBytes) += bytes;
            }
            s.unsynced[sync.file].clear();
          }
          const auto started = std::chrono::steady_clock::now();
          const int rc = real(f)->pMethods->xSync(real(f), flags);
          sync.took = std::chrono::steady_clock::now() - started;
          flushed() += sync.took;
          std::lock_guard lock(s.mutex);
          s.syncs.push_back(std::move(sync));
          return rc;
        },
        [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
        [](sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); },
        [](sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); },
        [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
        [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
        [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
          return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); },
        [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
        [](sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); },
        [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
          return real(f)->pMethods->xFetch(real(f), offset, amount, out);
        },
        [](sqlite3_file* f, sqlite3_int64 offset, void* page) { return real(f)->pMethods->xUnfetch(real(f), offset, page); },
    };
    return m;
  }
};

}  // namespace testsupport
