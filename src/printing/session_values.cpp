#include "printing/session_values.h"

#include "printing/json_values.h"

#include "platform/json_nesting.h"
#include "platform/key_value_store.h"

namespace printing {
namespace {

std::optional<QString> sessionText(const char* key) {
  try {
    std::optional<Json> stored = platform::KeyValueStore::instance().read("user_data");
    if (!stored) return std::nullopt;
    if (stored->is_string()) stored = platform::parseJson(stored->get_ref<const std::string&>());
    if (!stored->is_object()) return std::nullopt;
    const auto it = stored->find(key);
    if (it == stored->end() || it->is_null()) return std::nullopt;
    return plainText(*it);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

QString SessionValues::company() { return sessionText("ciadefault").value_or(QStringLiteral("000")); }

QString SessionValues::login() { return sessionText("usr_id").value_or(QString()); }

}  // namespace printing
