#include "platform/whole_file.h"

#include "platform/log.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace platform {

namespace {

// The reason of a failed step, and the new file given up.
QString giveUp(QSaveFile& file, const QString& reason) {
  file.cancelWriting();
  return reason;
}

}  // namespace

std::optional<QString> writeWholeFile(const QString& path, const QByteArray& bytes,
                                      std::optional<QFileDevice::Permissions> permissions) {
  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  // Unbuffered: a buffered write that fails only when the buffer is flushed
  // at commit goes unnoticed by QSaveFile, which then puts the cut-off file
  // in place of the old one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
  if (permissions && !file.setPermissions(*permissions)) {
    return giveUp(file, QStringLiteral("permissions cannot be set: ") + file.errorString());
  }
  const qint64 written = file.write(bytes);
  if (written != bytes.size()) {
    const QString reason = file.error() != QFileDevice::NoError
                               ? file.errorString()
                               : QStringLiteral("only %1 of %2 bytes written").arg(written).arg(bytes.size());
    return giveUp(file, reason);
  }
#ifndef Q_OS_WIN
  // Commit flushes to the disk too but ignores a failure (a delayed write
  // error, a full disk that reports late): asked here first, where it counts.
  if (::fsync(file.handle()) != 0) return giveUp(file, QString::fromLocal8Bit(std::strerror(errno)));
#endif
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

QStringList removeStrayWrites(const QString& folder, const QRegularExpression& targetNames,
                              const QStringList& candidates) {
  // The target's name and the six letters that the temporary file's
  // template gets in place of its "XXXXXX".
  static const QRegularExpression suffix(QStringLiteral("^(.+)\\.[A-Za-z]{6}$"));
  QStringList removed;
  const QDir dir(folder);
  for (const QFileInfo& entry : dir.entryInfoList(candidates, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
    if (entry.isSymLink() || !entry.isFile()) continue;
    const QRegularExpressionMatch match = suffix.match(entry.fileName());
    if (!match.hasMatch()) continue;
    const QString target = match.captured(1);
    const QRegularExpressionMatch named = targetNames.match(target);
    if (!named.hasMatch() || named.capturedStart() != 0 || named.capturedLength() != target.size()) continue;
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
  const QFileInfo target(path);
  return removeStrayWrites(target.absolutePath(), QRegularExpression(QRegularExpression::escape(target.fileName())),
                           {target.fileName() + QStringLiteral(".??????")});
}

}  // namespace platform
