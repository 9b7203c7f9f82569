#include "platform/whole_file.h"

#include "platform/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#include <unistd.h>
#endif

namespace platform {

namespace {

// The file a write of `path` replaces: the end of a chain of links, as a
// whole-file write has always followed them (a store kept elsewhere through a
// link stays there); `path` itself for a chain that does not end.
QString finalPathOf(const QString& path) {
  QFileInfo info(path);
  int depth = 128;
  while (--depth > 0 && info.isSymLink()) info.setFile(info.symLinkTarget());
  return depth > 0 ? info.filePath() : path;
}

QString newFilePathFor(const QString& target) {
  return target + QLatin1String(kUnfinishedWriteMark) +
         QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// The reason of a failed step, and the new file removed.
QString giveUp(QFile& file, const QString& reason) {
  file.remove();
  return reason;
}

#ifdef Q_OS_WIN
std::wstring nativePath(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }
QString lastWindowsError() { return qt_error_string(static_cast<int>(GetLastError())); }
#endif

// Flushes the new file's bytes to the disk, after its last write and before
// the rename: a failure that a late write reports (a full disk) shows here.
std::optional<QString> flushToDisk(QFile& file) {
#ifdef Q_OS_WIN
  // Qt holds no descriptor to flush through: the file's own handle is opened
  // again for that, once Qt's is closed.
  file.close();
  HANDLE handle = CreateFileW(nativePath(file.fileName()).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastWindowsError();
  const bool flushed = FlushFileBuffers(handle);
  const QString reason = flushed ? QString() : lastWindowsError();
  CloseHandle(handle);
  if (!flushed) return reason;
#else
  if (::fsync(file.handle()) != 0) return qt_error_string(errno);
  file.close();
#endif
  return std::nullopt;
}

// Puts `from` in the place of `to` in one step, replacing what is there.
std::optional<QString> renameOver(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
  if (!MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return lastWindowsError();
  }
#else
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
    return qt_error_string(errno);
  }
#endif
  return std::nullopt;
}

}  // namespace

std::optional<QString> writeWholeFile(const QString& path, const QByteArray& bytes,
                                      std::optional<QFileDevice::Permissions> permissions) {
  const QString target = finalPathOf(path);
  const QFileInfo existing(target);
  if (!permissions && existing.exists()) permissions = existing.permissions();

  QFile file(newFilePathFor(target));
  // A new name (never an existing file, nor a link planted at that name),
  // unbuffered: every write's failure is seen where it happens.
  constexpr QIODevice::OpenMode kMode = QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered;
#ifdef Q_OS_WIN
  // The file takes its folder's access rules; a permission is only the
  // read-only attribute there, set once the bytes are in.
  if (!file.open(kMode)) return file.errorString();
#else
  // Open to its owner alone until its own permissions are set, before the
  // first byte.
  constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  if (!(permissions ? file.open(kMode, kOwnerOnly) : file.open(kMode))) return file.errorString();
  if (permissions && !file.setPermissions(*permissions)) {
    return giveUp(file, QStringLiteral("permissions cannot be set: ") + file.errorString());
  }
#endif
  const qint64 written = file.write(bytes);
  if (written != bytes.size()) {
    const QString reason = file.error() != QFileDevice::NoError
                               ? file.errorString()
                               : QStringLiteral("only %1 of %2 bytes written").arg(written).arg(bytes.size());
    return giveUp(file, reason);
  }
  if (const std::optional<QString> failure = flushToDisk(file)) return giveUp(file, *failure);
#ifdef Q_OS_WIN
  if (permissions && !file.setPermissions(*permissions)) {
    return giveUp(file, QStringLiteral("permissions cannot be set: ") + file.errorString());
  }
#endif
  if (const std::optional<QString> failure = renameOver(file.fileName(), target)) return giveUp(file, *failure);
  return std::nullopt;
}

QStringList removeStrayWrites(const QString& folder, const QRegularExpression& targetNames,
                              const QStringList& targetWildcards) {
  // The target's name, the mark and the digits that the write added, and
  // nothing after them.
  static const QRegularExpression newFile(QRegularExpression::anchoredPattern(
      QStringLiteral("(.+)") + QRegularExpression::escape(QLatin1String(kUnfinishedWriteMark)) +
      QStringLiteral("[0-9a-f]{16}")));
  QStringList wildcards;
  for (const QString& target : targetWildcards) wildcards << target + QLatin1String(kUnfinishedWriteMark) + QLatin1Char('*');
  const QDateTime leftBefore =
      QDateTime::currentDateTimeUtc().addSecs(-std::chrono::duration_cast<std::chrono::seconds>(kUnfinishedWriteAge).count());
  QStringList removed;
  const QDir dir(folder);
  for (const QFileInfo& entry : dir.entryInfoList(wildcards, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
    if (entry.isSymLink() || !entry.isFile()) continue;
    const QRegularExpressionMatch match = newFile.match(entry.fileName());
    if (!match.hasMatch()) continue;
    const QString target = match.captured(1);
    const QRegularExpressionMatch named = targetNames.match(target);
    if (!named.hasMatch() || named.capturedStart() != 0 || named.capturedLength() != target.size()) continue;
    // Still being written, perhaps, by another copy.
    if (entry.lastModified().toUTC() > leftBefore) continue;
    if (QFile::remove(entry.absoluteFilePath())) {
      removed << entry.fileName();
      logLine(QStringLiteral("[Files] removed the unfinished write ") + QDir::toNativeSeparators(entry.absoluteFilePath()));
    } else {
      logLine(QStringLiteral("[Files] cannot remove the unfinished write ") +
              QDir::toNativeSeparators(entry.absoluteFilePath()));
    }
  }
  return removed;
}

QStringList removeStrayWrites(const QString& path) {
  const QFileInfo target(finalPathOf(path));
  return removeStrayWrites(target.absolutePath(), QRegularExpression(QRegularExpression::escape(target.fileName())),
                           {target.fileName()});
}

}  // namespace platform
