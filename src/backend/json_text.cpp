#include "json_text.h"

#include "platform/json_nesting.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace backend {
namespace {

QString realText(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (std::fabs(value) >= 1e21) return QString::number(value, 'g', QLocale::FloatingPointShortest);
  QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
  if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
  return text;
}

}  // namespace

QString toQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString jsonText(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return QStringLiteral("null");
    case Json::value_t::string:
      return toQString(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
      return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
      return QString::number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return realText(value.get<double>());
    case Json::value_t::array: {
      QStringList items;
      for (const auto& item : value) items << jsonText(item);
      return QStringLiteral("[") + items.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    case Json::value_t::object: {
      QStringList items;
      for (const auto& [key, item] : value.items()) items << toQString(key) + QStringLiteral(": ") + jsonText(item);
      return QStringLiteral("{") + items.join(QStringLiteral(", ")) + QStringLiteral("}");
    }
    case Json::value_t::binary:
      return QStringLiteral("[binary]");
  }
  return {};
}

Json parseJson(const QByteArray& text) {
  return platform::parseJson(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

}  // namespace backend
