#include "platform/log_file.h"

#include "platform/channels/channel_registry.h"
#include "platform/channels/log_channel.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>
#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

// One file opened for appending only: every write goes to its end, whoever
// else appends to it, and it may be renamed or removed while it is open.
class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile() { close(); }

#ifdef _WIN32
  bool open(const QString& path, bool truncate) {
    close();
    const QString native = QDir::toNativeSeparators(path);
    const auto name = reinterpret_cast<LPCWSTR>(native.utf16());
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    if (truncate) {
      // Emptied with write access, then opened for appending alone.
      HANDLE emptied = CreateFileW(name, GENERIC_WRITE, share, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (emptied == INVALID_HANDLE_VALUE) return fail();
      CloseHandle(emptied);
    }
    // Every write goes to the end (append): its offset says so. Its size is
    // read from the handle.
    _handle = CreateFileW(name, FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, share, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (_handle == INVALID_HANDLE_VALUE) return fail();
    return true;
  }
  bool isOpen() const { return _handle != INVALID_HANDLE_VALUE; }
  void close() {
    if (isOpen()) CloseHandle(_handle);
    _handle = INVALID_HANDLE_VALUE;
  }
  std::int64_t size() const {
    LARGE_INTEGER size{};
    return GetFileSizeEx(_handle, &size) ? size.QuadPart : -1;
  }
  // How many bytes went; fewer than asked when the write failed.
  std::int64_t append(const QByteArray& bytes) {
    // At the file's end, whoever else appended meanwhile (the file system
    // appends such a write whole).
    OVERLAPPED atTheEnd{};
    atTheEnd.Offset = 0xFFFFFFFF;
    atTheEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    if (!WriteFile(_handle, bytes.constData(), static_cast<DWORD>(bytes.size()), &written, &atTheEnd)) fail();
    return written;
  }
  static bool replace(const QString& from, const QString& to) {
    const QString nativeFrom = QDir::toNativeSeparators(from);
    const QString nativeTo = QDir::toNativeSeparators(to);
    return MoveFileExW(reinterpret_cast<LPCWSTR>(nativeFrom.utf16()), reinterpret_cast<LPCWSTR>(nativeTo.utf16()),
                       MOVEFILE_REPLACE_EXISTING);
  }

 private:
  bool fail() {
    _why = qt_error_string(static_cast<int>(GetLastError()));
    return false;
  }
  HANDLE _handle = INVALID_HANDLE_VALUE;
#else
  bool open(const QString& path, bool truncate) {
    close();
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | (truncate ? O_TRUNC : 0);
    _fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    if (_fd < 0) return fail();
    return true;
  }
  bool isOpen() const { return _fd >= 0; }
  void close() {
    if (isOpen()) ::close(_fd);
    _fd = -1;
  }
  std::int64_t size() const {
    struct stat info{};
    return ::fstat(_fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
  }
  std::int64_t append(const QByteArray& bytes) {
    std::int64_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = ENOSPC;
        fail();
        break;
      }
      done += n;
    }
    return done;
  }
  static bool replace(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
  }

 private:
  bool fail() {
    _why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  int _fd = -1;
#endif

 public:
  QString why() const { return _why; }

 private:
  QString _why;
};

QByteArray stamp() {
  const QDateTime now = QDateTime::currentDateTime();
  const int offset = now.offsetFromUtc() / 60;
  const QString zone = QStringLiteral("%1%2:%3")
                           .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                           .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                           .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
  return (now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) + zone + QLatin1Char(' ')).toUtf8();
}

// The line as the file takes it: each of its lines with the date and time,
// at most `limit` bytes in all (a cut line ends saying how much it left out).
QByteArray fileLines(const QString& line, std::int64_t limit) {
  const QByteArray when = stamp();
  QByteArray text = line.toUtf8();
  text.replace("\r\n", "\n");
  if (text.endsWith('\n')) text.chop(1);
  constexpr qsizetype kNoteRoom = 48;
  QByteArray out;
  qsizetype start = 0;
  while (start <= text.size()) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    const qsizetype room = limit - out.size();
    if (when.size() + (end - start) + 1 > room) {
      qsizetype keep = qMax<qsizetype>(0, room - when.size() - kNoteRoom);
      if (!out.isEmpty() && keep == 0) {
        out.chop(1);  // the note goes on the last line kept
      } else {
        // Cut at the start of a UTF-8 character.
        while (keep > 0 && (static_cast<unsigned char>(text[start + keep]) & 0xC0) == 0x80) --keep;
        out += when + text.mid(start, keep);
        start += keep;
      }
      out += " [... " + QByteArray::number(text.size() - start) + " bytes left out]\n";
      return out;
    }
    out += when + text.mid(start, end - start) + '\n';
    start = end + 1;
  }
  return out;
}

class LogFileWriter {
 public:
  static LogFileWriter& instance() {
    // Never destroyed: lines logged while the process ends still find it.
    static auto* writer = new LogFileWriter;
    return *writer;
  }

  void start(const QString& path, LogFileLimits limits) {
    close();
    {
      std::scoped_lock lock(_mutex, _fileMutex);
      _path = path;
      _limits = limits;
      _started = true;
      _atOnce = false;
      _stop = false;
      _dropped = 0;
      _unwritten = 0;
      _brokenLine = false;
      _file.open(_path, false);
    }
    _thread = std::thread([this] { run(); });
  }

  void finish() {
    std::deque<QByteArray> rest;
    {
      std::unique_lock lock(_mutex);
      if (!_started || _atOnce) return;
      _atOnce = true;
      _stop = true;
      takeQueue(rest);
      _wake.notify_all();
      // Taken before the queue's lock goes: a batch the writer took is
      // written before these lines.
      std::lock_guard fileLock(_fileMutex);
      lock.unlock();
      write(rest);
    }
    if (!_thread.joinable()) return;
    if (_thread.get_id() == std::this_thread::get_id()) {
      _thread.detach();
    } else {
      _thread.join();
    }
  }

  void close() {
    finish();
    std::scoped_lock lock(_mutex, _fileMutex);
    _started = false;
    _file.close();
    _path.clear();
  }

  QString path() {
    std::lock_guard lock(_mutex);
    return _path;
  }

  void append(const QString& line) {
    std::unique_lock lock(_mutex);
    if (!_started) return;
    QByteArray bytes = fileLines(line, _limits.lineBytes);
    if (_atOnce) {
      std::deque<QByteArray> one;
      if (_dropped > 0) one.push_back(droppedLine());
      one.push_back(std::move(bytes));
      std::lock_guard fileLock(_fileMutex);
      lock.unlock();
      write(one);
      return;
    }
    if (_queuedBytes + bytes.size() > _limits.queueBytes) {
      ++_dropped;
      return;
    }
    if (_dropped > 0) {
      QByteArray said = droppedLine();
      _queuedBytes += said.size();
      _queue.push_back(std::move(said));
    }
    _queuedBytes += bytes.size();
    _queue.push_back(std::move(bytes));
    _wake.notify_one();
  }

  void hold(bool held) {
    std::lock_guard lock(_mutex);
    _held = held;
    _wake.notify_all();
  }

 private:
  LogFileWriter() = default;

  void run() {
    std::unique_lock lock(_mutex);
    for (;;) {
      _wake.wait(lock, [this] { return _stop || (!_held && !_queue.empty()); });
      if (_stop) return;
      std::deque<QByteArray> batch;
      takeQueue(batch);
      {
        std::lock_guard fileLock(_fileMutex);
        lock.unlock();
        write(batch);
      }
      lock.lock();
    }
  }

  // Under _mutex.
  void takeQueue(std::deque<QByteArray>& into) {
    into.swap(_queue);
    _queue.clear();
    _queuedBytes = 0;
    if (_dropped > 0 && _atOnce) into.push_back(droppedLine());
  }

  // Under _mutex.
  QByteArray droppedLine() {
    const QString said = QStringLiteral("[Log] %1 lines were left out here: they came faster than the disk took them")
                             .arg(_dropped);
    _dropped = 0;
    return fileLines(said, _limits.lineBytes);
  }

  // Under _fileMutex: appends the lines, a new file begun whenever the next
  // line would take this one past its bound.
  void write(std::deque<QByteArray>& lines) {
    if (lines.empty()) return;
    if (!_file.isOpen() && !_file.open(_path, false)) {
      unwritten(static_cast<std::int64_t>(lines.size()), _file.why());
      return;
    }
    // What the disk did not take is said first, and counted until it is.
    const std::int64_t toSay = _unwritten;
    if (toSay > 0) {
      lines.push_front(fileLines(QStringLiteral("[Log] %1 lines before this one could not be written to this file: %2")
                                     .arg(toSay)
                                     .arg(_unwrittenWhy),
                                 _limits.lineBytes));
    }
    bool sayingInChunk = toSay > 0;
    std::int64_t size = _file.size();
    if (size < 0) size = 0;
    QByteArray chunk;
    std::vector<qsizetype> ends;  // where each line of the chunk ends in it
    const auto put = [&] {
      if (chunk.isEmpty()) return;
      const qsizetype before = _brokenLine ? 1 : 0;
      if (_brokenLine) chunk.prepend('\n');
      const std::int64_t went = _file.append(chunk);
      size += went;
      if (went > 0) _brokenLine = chunk.at(went - 1) != '\n';
      const auto whole = std::count_if(ends.begin(), ends.end(), [&](qsizetype end) { return before + end <= went; });
      std::int64_t lost = static_cast<std::int64_t>(ends.size()) - whole;
      if (sayingInChunk) {
        if (whole > 0) {
          _unwritten -= toSay;
        } else {
          --lost;  // the line saying it is no line of the program's
        }
        sayingInChunk = false;
      }
      // A full disk: the line it cut short is ended by the next write.
      if (lost > 0) unwritten(lost, _file.why());
      chunk.clear();
      ends.clear();
    };
    for (QByteArray& line : lines) {
      if (size + chunk.size() > 0 && size + chunk.size() + line.size() > _limits.fileBytes) {
        put();
        rotate();
        if (!_file.isOpen()) {
          if (!sayingInChunk) unwritten(1, _file.why());
          sayingInChunk = false;
          continue;
        }
        size = qMax<std::int64_t>(0, _file.size());
      }
      chunk += line;
      ends.push_back(chunk.size());
    }
    put();
  }

  // The file becomes "<file>.1" and a new one begins. Where the file cannot
  // be renamed (another program holds it without letting it go), it begins
  // anew in place, so that the bound holds.
  void rotate() {
    _file.close();
    const bool renamed = AppendFile::replace(_path, _path + QStringLiteral(".1"));
    _file.open(_path, !renamed);
    _brokenLine = false;
  }

  void unwritten(std::int64_t lines, const QString& why) {
    _unwritten += lines;
    _unwrittenWhy = why;
  }

  std::mutex _mutex;  // the queue and the state; taken before _fileMutex
  std::condition_variable _wake;
  std::deque<QByteArray> _queue;
  std::int64_t _queuedBytes = 0;
  std::int64_t _dropped = 0;
  bool _started = false;
  bool _atOnce = false;
  bool _stop = false;
  bool _held = false;
  LogFileLimits _limits;
  QString _path;
  std::thread _thread;

  std::mutex _fileMutex;  // the file and what it could not take
  AppendFile _file;
  std::int64_t _unwritten = 0;
  QString _unwrittenWhy;
  bool _brokenLine = false;
};

QtMessageHandler previousMessageHandler = nullptr;
std::terminate_handler previousTerminate = nullptr;

void qtMessageToLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
    appendToLogFile(QStringLiteral("[Qt] ") + message);
  }
  // A fatal message ends the process once this returns.
  if (type == QtFatalMsg) finishLogFile();
  if (previousMessageHandler) {
    previousMessageHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    std::fflush(stderr);
  }
}

void terminateAfterTheLog() {
  finishLogFile();
  if (previousTerminate) previousTerminate();
  std::abort();
}

}  // namespace

void startProgramLogFile() {
  static bool started = false;
  if (started) return;
  started = true;
  const QString folder = Paths::appSupportDir();
  QDir().mkpath(folder);
  startLogFile(QDir(folder).filePath(QString::fromLatin1(kLogFileName)));
  // The program's own lines ("[Runner] ...") come over their channel.
  ChannelRegistry::instance().setHandler(kLogChannel, ImmediateHandler([](const MethodCall& call) {
    if (call.arguments.is_string()) logLine(QString::fromStdString(call.arguments.get<std::string>()));
    return MethodReply::success();
  }));
  previousMessageHandler = qInstallMessageHandler(&qtMessageToLog);
  previousTerminate = std::set_terminate(&terminateAfterTheLog);
  if (auto* app = QCoreApplication::instance()) {
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &finishLogFile);
  }
  // When the application goes, even when it never ran its loop.
  qAddPostRoutine(&finishLogFile);
}

void startLogFile(const QString& path, LogFileLimits limits) { LogFileWriter::instance().start(path, limits); }
void finishLogFile() { LogFileWriter::instance().finish(); }
void closeLogFile() { LogFileWriter::instance().close(); }
QString logFilePath() { return LogFileWriter::instance().path(); }
void appendToLogFile(const QString& line) { LogFileWriter::instance().append(line); }
void holdLogWriterForTests(bool held) { LogFileWriter::instance().hold(held); }

}  // namespace platform
