// Numbers typed or received as text: the checkout's cash and payment amounts
// and its validity message, the cash close's amounts, its close data and
// close number, and the money texts of selling and of the sale upload.
#include "fuzz_input.h"

#include "backend/sync/money_text.h"
#include "pos/cash_close/close_data.h"
#include "pos/checkout/payment_check.h"
#include "pos/money.h"
#include "pos/number_text.h"

#include <QStringList>

#include <cstring>

namespace {

void money(double value) {
  (void)pos::Money::toStringAsFixed(value, 2);
  (void)pos::Money::toStringAsFixed(value, 4);
  (void)pos::Money::round2(value);
  (void)pos::Money::roundCents(value);
  (void)pos::Money::round4(value);
  (void)pos::NumberText::cantidad(value);
  (void)pos::NumberText::decimal(value);
  (void)backend::fixedText(value, 2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Input input{data, size};
  const fuzz::Input rest = input.rest();
  switch (input.pick() % 3) {
    case 0: {  // the checkout: total, cash typed, payment entries, one a line
      const QStringList lines = rest.text().split(QLatin1Char('\n'));
      const double total = pos::PaymentCheck::parseAmount(lines.value(0));
      const pos::PaymentCheck::CashText cashText = pos::PaymentCheck::readCashText(lines.value(1));
      const double cash = cashText.refusal.isEmpty() ? cashText.amount : 0.0;
      std::vector<pos::PaymentEntry> pagos;
      for (qsizetype i = 2; i < lines.size(); ++i) {
        pagos.push_back({QStringLiteral("T%1").arg(i), QString(), pos::PaymentCheck::parseAmount(lines[i])});
      }
      const pos::PaymentCheck check = pos::PaymentCheck::evaluate(total, pagos, cash);
      (void)pos::PaymentCheck::pending(total, cash, pagos);
      (void)pos::PaymentCheck::change(total, pagos, cash);
      for (double value : {total, cash, check.sum, check.remaining}) money(value);
      break;
    }
    case 1: {  // the cash close: the cashier's amounts and the back end's close data and report
      const QStringList lines = rest.text().split(QLatin1Char('\n'));
      pos::CloseAmounts amounts;
      // A text that is no amount is refused by the screen; the rest are sent.
      amounts.valor = pos::amountFromText(lines.value(0)).value_or(0.0);
      amounts.txtProveedor = pos::amountFromText(lines.value(1)).value_or(0.0);
      const fuzz::Json answer = fuzz::Input{rest.data, rest.size}.json();
      const pos::CloseData closeData = pos::CloseData::fromAnswer(answer);
      (void)closeData.hasDocuments();
      (void)pos::closeRequest(QStringLiteral("001"), QDate(2024, 5, 1), closeData, amounts).dump();
      (void)pos::closeNumber(answer);
      money(amounts.valor);
      break;
    }
    default: {  // stored amounts of any value: NaN, infinities, the largest and smallest
      for (std::size_t at = 0; at + sizeof(double) <= rest.size; at += sizeof(double)) {
        double value;
        std::memcpy(&value, rest.data + at, sizeof value);
        money(value);
      }
    }
  }
  return 0;
}
