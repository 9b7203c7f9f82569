#include "printing/rendered_copy.h"

#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace printing {
namespace {

constexpr QFile::Permissions kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;

[[noreturn]] void fail(const QString& path, const QString& reason) {
  throw std::runtime_error(QStringLiteral("No se pudo escribir %1: %2").arg(path, reason).toStdString());
}

// Makes the folder when it is missing (its parents as usual, the folder itself
// open to its owner alone); a folder that exists is left as it is.
void ensureFolder(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  if (QFileInfo(folder).isDir()) return;
  const QFileInfo info(folder);
  const QString parent = info.absolutePath();
  if (!QDir().mkpath(parent) || !QDir(parent).mkdir(info.fileName(), kOwnerFolder)) {
    if (!QFileInfo(folder).isDir()) fail(path, QStringLiteral("no se pudo crear la carpeta %1").arg(folder));
  }
}

}  // namespace

QString RenderedCopy::folder() {
  const QString configured = platform::Settings::ticketCopyDir();
  if (!configured.isEmpty()) return QDir::cleanPath(configured);
  return QDir(platform::Paths::appSupportDir()).filePath(QStringLiteral("tickets"));
}

QString RenderedCopy::pathFor(const QString& fileName) { return QDir(folder()).filePath(fileName); }

QString RenderedCopy::save(const QString& text, const QString& path) {
  ensureFolder(path);
  const QFileInfo existing(path);
  // A whole-file write goes through a link to its target: a link planted at
  // the copy's name must go, or the write fails.
  if (existing.isSymLink() && !QFile::remove(path)) fail(path, QStringLiteral("hay un enlace que no se puede quitar"));
  if (QFileInfo(path).isSymLink()) fail(path, QStringLiteral("hay un enlace en su lugar"));
  if (QFileInfo::exists(path) && !QFileInfo(path).isFile()) fail(path, QStringLiteral("no es un archivo"));

  // Permissions before the first byte: the text is never readable by others,
  // even for a moment.
  if (const std::optional<QString> failure = platform::writeWholeFile(path, text.toUtf8(), kOwnerFile)) {
    fail(path, *failure);
  }
  return path;
}

void RenderedCopy::removeStrayWrites() {
  // The names of the copies (see the callers of pathFor).
  static const QRegularExpression copies(QStringLiteral("(ticket|proforma)_-?[0-9]+\\.txt|cierre_ticket\\.txt"));
  static const QStringList wildcards{QStringLiteral("ticket_*.txt"), QStringLiteral("proforma_*.txt"),
                                     QStringLiteral("cierre_ticket.txt")};
  const QString dir = folder();
  if (QFileInfo(dir).isDir()) platform::removeStrayWrites(dir, copies, wildcards);
}

}  // namespace printing
