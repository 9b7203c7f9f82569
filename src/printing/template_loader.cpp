#include "printing/template_loader.h"

#include "printing/printer_params.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <stdexcept>

namespace printing {
namespace {

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

QString decodeUtf8(const QByteArray& bytes, const QString& path) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) fail(QStringLiteral("La plantilla %1 no es texto UTF-8").arg(path));
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

}  // namespace

QString TemplateLoader::variantPath(const QString& path, PaperWidth paper) {
  QString suffix;
  if (paper == PaperWidth::paper58) suffix = QStringLiteral("_58");
  else if (paper == PaperWidth::paper72) suffix = QStringLiteral("_72");
  else return path;
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return path + suffix;
  return path.left(dot) + suffix + path.mid(dot);
}

QString TemplateLoader::loadAsset(const QString& path) {
  QFile file(QStringLiteral(":/") + path);
  if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("Unable to load asset: %1").arg(path));
  return decodeUtf8(file.readAll(), path);
}

QString TemplateLoader::loadForPaper(const QString& path, PaperWidth paper) {
  const QString normalised = resolveTemplatePath(path);
  const QString variant = variantPath(normalised, paper);
  if (variant == normalised) return loadAsset(normalised);
  try {
    return loadAsset(variant);
  } catch (const std::runtime_error&) {
    return loadAsset(normalised);
  }
}

QString TemplateLoader::loadFromFile(const QString& path) {
  // Only a regular file: a device or a pipe could block or never end.
  if (!QFileInfo(path).isFile()) fail(QStringLiteral("No existe el archivo de plantilla %1").arg(path));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    fail(QStringLiteral("No se pudo leer la plantilla %1: %2").arg(path, file.errorString()));
  }
  const QByteArray bytes = file.read(kMaxFileBytes + 1);
  if (bytes.size() > kMaxFileBytes) {
    fail(QStringLiteral("La plantilla %1 pasa de %2 bytes").arg(path).arg(kMaxFileBytes));
  }
  if (file.error() != QFileDevice::NoError) {
    fail(QStringLiteral("No se pudo leer la plantilla %1: %2").arg(path, file.errorString()));
  }
  return decodeUtf8(bytes, path);
}

}  // namespace printing
