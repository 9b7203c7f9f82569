#pragma once

// Fills a ticket template. Placeholders are words beginning with "#"
// ("#total", "#cliente", ...), "#items" expands to two lines a sale line and
// "#formapago" to one line a payment. Replacement is plain text, in one pass
// over the template (fillPlaceholders): a value is never read as template
// text. Every amount has two decimals; the markup of the template is kept.
#include "printing/json_values.h"

#include <QDateTime>
#include <QString>

namespace printing {

struct TicketInputs {
  Json header = Json::object();    // sale or quote header map (or a JSON text of one)
  Json items = Json::array();      // line maps, in printing order
  Json payments = Json::array();   // payment maps, in printing order; every entry must be a map
  Json parameters;                 // the company's `parametros` row in JSON form, or null
  Json warehouse;                  // a `bodegas` row in JSON form, or null
  QString notes;
};

class TicketRenderer {
 public:
  static constexpr const char* kDateFormat = "dd/MM/yyyy";           // "#fecha"
  static constexpr const char* kDateTimeFormat = "dd/MM/yyyy HH:mm";  // "#time" is its part after the blank

  // Throws std::invalid_argument when a payment entry is not a map.
  static QString render(const QString& templateText, const TicketInputs& inputs,
                        const QDateTime& now = QDateTime::currentDateTime());

  // The parts of the rendering, for their own tests.
  static QString documentNumber(const Json& header);
  static QDateTime ticketDate(const Json& header, const QDateTime& now);
  static QString itemsBlock(const Json& items);
  static QString paymentsBlock(const Json& payments);
};

}  // namespace printing
