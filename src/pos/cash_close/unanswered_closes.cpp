/*
 * Keeps the closes of each company and till that are still open as a JSON list in the key-value
 * store, and words the notice about them. Nothing is cached: a change reads the list through
 * storedList, alters it and stores it whole again, new entries going to the end. An entry without
 * num_cierre is a close with no answer; one with it is booked, and its sales still wait for that
 * number. add comes before the post; remove, clear or answered then settles the entry, or of hands
 * it to noticeTitle and noticeText.
 */
#include "pos/cash_close/unanswered_closes.h"

#include "platform/key_value_store.h"
#include "pos/money.h"

#include <nlohmann/json.hpp>

#include <QStringList>

#include <algorithm>

namespace pos {

namespace {

using Json = nlohmann::ordered_json;

// A key that is absent or holds no string gives a null QString; get on another type would throw.
QString text(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

Json toJson(const UnansweredClose& close) {
  Json entry{{"id", close.id.toStdString()},
             {"fecha", close.fecha.toStdString()},
             {"valor", close.valor},
             {"enviado", close.sentAt.toMSecsSinceEpoch()}};
  // The key is left out rather than written as 0, because answeredOnly tells the two kinds of
  // entry apart by its presence alone.
  if (close.numCierre > 0) {
    entry["num_cierre"] = close.numCierre;
    entry["ventas"] = close.ventas;
  }
  return entry;
}

// The stored list as it is read: an entry that is no such object (a file
// edited by hand) is left out, and no more than kMaximum are read.
Json storedList(const std::string& key) {
  const std::optional<Json> stored = platform::KeyValueStore::instance().read(key);
  Json list = Json::array();
  if (!stored || !stored->is_array()) return list;
  for (const Json& entry : *stored) {
    // remove and answeredOnly read the id with at("id"), which throws when it is missing, so every
    // entry let through here must have one.
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) continue;
    list.push_back(entry);
  }
  while (list.size() > std::size_t(UnansweredCloses::kMaximum)) list.erase(list.begin());
  return list;
}

// An emptied list takes its key with it, so a till with nothing open leaves no empty array behind.
void store(const std::string& key, const Json& list) {
  if (list.empty()) {
    platform::KeyValueStore::instance().remove(key);
  } else {
    platform::KeyValueStore::instance().write(key, list);
  }
}

QString amount(double valor) { return QStringLiteral("$") + Money::toStringAsFixed(valor, 2); }

// "el 07/03/2026 a las 18:05 (efectivo en caja $1250.50)"
QString sent(const UnansweredClose& close) {
  const QDateTime at = close.sentAt.toLocalTime();
  return QStringLiteral("el ") + at.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" a las ") +
         at.toString(QStringLiteral("HH:mm")) + QStringLiteral(" (efectivo en caja ") + amount(close.valor) +
         QStringLiteral(")");
}

}  // namespace

QString UnansweredClose::describe() const {
  return QStringLiteral("caja ") + caja + QStringLiteral(", fecha ") + fecha + QStringLiteral(", efectivo ") +
         amount(valor);
}

std::string UnansweredCloses::storeKey(const QString& empresa, const QString& caja) {
  return "cierre_sin_respuesta/" + empresa.toStdString() + "/" + caja.toStdString();
}

// Company and till are not part of an entry: they come from the arguments, which also form the
// key.
std::vector<UnansweredClose> UnansweredCloses::of(const QString& empresa, const QString& caja) {
  std::vector<UnansweredClose> closes;
  for (const Json& entry : storedList(storeKey(empresa, caja))) {
    UnansweredClose close;
    close.id = text(entry, "id");
    close.empresa = empresa;
    close.caja = caja;
    close.fecha = text(entry, "fecha");
    const auto valor = entry.find("valor");
    close.valor = valor != entry.end() && valor->is_number() ? valor->get<double>() : 0.0;
    const auto enviado = entry.find("enviado");
    // Without a usable "enviado" the time falls back to 0, the start of 1970 in UTC.
    close.sentAt = QDateTime::fromMSecsSinceEpoch(
        enviado != entry.end() && enviado->is_number_integer() ? enviado->get<qint64>() : 0);
    const auto number = entry.find("num_cierre");
    const auto ventas = entry.find("ventas");
    // The number counts only together with a list of sales; otherwise the close reads as
    // unanswered, with numCierre 0.
    if (number != entry.end() && number->is_number_integer() && number->get<qint64>() > 0 && ventas != entry.end() &&
        ventas->is_array()) {
      close.numCierre = number->get<qint64>();
      for (const Json& id : *ventas) {
        if (id.is_number_integer()) close.ventas.push_back(id.get<qint64>());
      }
    }
    closes.push_back(std::move(close));
  }
  return closes;
}

// With five closes stored, a sixth goes to the end and the oldest, at the front, is dropped.
bool UnansweredCloses::add(const UnansweredClose& close) {
  const std::string key = storeKey(close.empresa, close.caja);
  Json list = storedList(key);
  list.push_back(toJson(close));
  while (list.size() > std::size_t(kMaximum)) list.erase(list.begin());
  return platform::KeyValueStore::instance().write(key, std::move(list));
}

void UnansweredCloses::remove(const UnansweredClose& close) {
  const std::string key = storeKey(close.empresa, close.caja);
  Json list = storedList(key);
  const std::string id = close.id.toStdString();
  // Matches by id alone, so a close that is not in the list leaves it as it was.
  list.erase(std::remove_if(list.begin(), list.end(), [&id](const Json& entry) { return entry.at("id") == id; }),
             list.end());
  store(key, list);
}

namespace {

// The till's closes answered whose sales wait for their number, but `id`'s.
Json answeredOnly(const std::string& key, const std::string& id = {}) {
  // Drops the entry with the given id too, so that answered can append its new form without
  // keeping the old one beside it.
  Json list = storedList(key);
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&id](const Json& entry) { return !entry.contains("num_cierre") || entry.at("id") == id; }),
             list.end());
  return list;
}

}  // namespace

void UnansweredCloses::clear(const QString& empresa, const QString& caja) {
  const std::string key = storeKey(empresa, caja);
  store(key, answeredOnly(key));
}

// With a unanswered, b booked and c just answered, the list becomes b, c: a goes, and c's earlier
// entry is replaced by one that has its number and sales.
bool UnansweredCloses::answered(const UnansweredClose& close) {
  const std::string key = storeKey(close.empresa, close.caja);
  Json list = answeredOnly(key, close.id.toStdString());
  list.push_back(toJson(close));
  return platform::KeyValueStore::instance().write(key, std::move(list));
}

QString UnansweredCloses::noticeTitle(const std::vector<UnansweredClose>& closes) {
  if (closes.empty()) return QString();
  const auto unanswered = std::count_if(closes.begin(), closes.end(), [](const auto& c) { return c.numCierre < 1; });
  if (unanswered == 0) return QStringLiteral("Ventas sin número de cierre");
  return unanswered == 1 ? QStringLiteral("Cierre sin confirmar") : QStringLiteral("Cierres sin confirmar");
}

// Booked closes get a sentence each as they are met; the unanswered ones are gathered first, since
// their wording depends on how many there are. All sentences are joined into one text.
QString UnansweredCloses::noticeText(const std::vector<UnansweredClose>& all) {
  QStringList said;
  std::vector<UnansweredClose> closes;
  for (const UnansweredClose& close : all) {
    if (close.numCierre < 1) {
      closes.push_back(close);
      continue;
    }
    said << QStringLiteral("El servidor procesó el cierre %1 de la caja ").arg(close.numCierre) + close.caja +
                QStringLiteral(" enviado ") + sent(close) +
                QStringLiteral(", pero no hubo espacio en el disco para marcar sus ventas con ese número. Se marcarán "
                               "en cuanto haya espacio.");
  }
  if (closes.empty()) return said.join(QLatin1Char(' '));
  // The till is named once, from the first close, so the list passed in must belong to a single
  // till, as of returns it.
  const QString caja = closes.front().caja;
  if (closes.size() == 1) {
    said << QStringLiteral("El cierre de la caja ") + caja + QStringLiteral(" enviado ") + sent(closes.front()) +
                QStringLiteral(" no recibió respuesta del servidor, que pudo haberlo registrado. Antes de procesar otro "
                               "cierre, verifique en el sistema si ese cierre quedó registrado. Este aviso se quita con "
                               "el próximo cierre procesado.");
    return said.join(QLatin1Char(' '));
  }
  QStringList each;
  for (const UnansweredClose& close : closes) each << sent(close);
  // At least two closes are left here, so takeLast has one to take. Three closes read "A, B y C",
  // two read "A y B".
  const QString last = each.takeLast();
  said << QStringLiteral("Los cierres de la caja ") + caja + QStringLiteral(" enviados ") +
              each.join(QStringLiteral(", ")) + QStringLiteral(" y ") + last +
              QStringLiteral(" no recibieron respuesta del servidor, que pudo haberlos registrado. Antes de procesar "
                             "otro cierre, verifique en el sistema si esos cierres quedaron registrados. Este aviso se "
                             "quita con el próximo cierre procesado.");
  return said.join(QLatin1Char(' '));
}

}  // namespace pos
