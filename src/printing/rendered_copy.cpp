#include "printing/rendered_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace printing {
namespace {

[[noreturn]] void fail(const QString& path, const QString& reason) {
  throw std::runtime_error(QStringLiteral("No se pudo escribir %1: %2").arg(path, reason).toStdString());
}

}  // namespace

QString RenderedCopy::pathFor(const QString& fileName) {
#ifdef Q_OS_WIN
  return QStringLiteral("/tmp/") + fileName;
#else
  return QDir::tempPath() + QLatin1Char('/') + fileName;
#endif
}

QString RenderedCopy::save(const QString& text, const QString& path) {
  const QFileInfo existing(path);
  // QSaveFile writes through a link to its target: a link planted at the
  // copy's name (in a shared folder such as /tmp) must go, or the write fails.
  if (existing.isSymLink() && !QFile::remove(path)) fail(path, QStringLiteral("hay un enlace que no se puede quitar"));
  if (QFileInfo(path).isSymLink()) fail(path, QStringLiteral("hay un enlace en su lugar"));
  if (QFileInfo::exists(path) && !QFileInfo(path).isFile()) fail(path, QStringLiteral("no es un archivo"));

  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) fail(path, file.errorString());
  const QByteArray bytes = text.toUtf8();
  if (file.write(bytes) != bytes.size()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    fail(path, reason);
  }
  if (!file.commit()) fail(path, file.errorString());
  return path;
}

}  // namespace printing
