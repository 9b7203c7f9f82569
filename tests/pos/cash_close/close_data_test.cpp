#include "pos/cash_close/close_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pos::CloseData;
using pos::Json;

TEST(CashCloseData, FieldsComeFromTheFirstPresentKeyThenFromData) {
  struct Case {
    const char* what;
    Json answer;
    std::vector<QString> expected;  // total, desde, hasta, periodo
  };
  const std::vector<Case> cases = {
      {"lower-case keys win", {{"totalcmptes", 12}, {"totalCmptes", 99}, {"desdecmptes", "F-1"}, {"hastacmptes", "F-9"},
                               {"periodo", "2026-12"}}, {"12", "F-1", "F-9", "2026-12"}},
      {"null falls through", {{"totalcmptes", nullptr}, {"totalCmptes", 5}, {"desde", 3}, {"Periodo", "P1"}},
       {"5", "3", "", "P1"}},
      {"only hasta", {{"hasta", "F-7"}}, {"", "", "F-7", ""}},
      {"numbers keep their form", {{"total", 0.0}, {"desde", 1}, {"period", 202612}}, {"0.0", "1", "", "202612"}},
      {"total and desde present: data unread",
       {{"total", 4}, {"desde", 1}, {"data", {{"hasta", 9}, {"periodo", "X"}}}}, {"4", "1", "", ""}},
      {"empty fields from data, in data's own key order",
       {{"totalCmptes", 7}, {"data", {{"desdecmptes", 3}, {"desde", 9}, {"hasta", 8}, {"totalcmptes", 1}, {"Periodo", "Q"}}}},
       {"7", "3", "8", "Q"}},
      {"data that is not an object", {{"hasta", 2}, {"data", Json::array({{{"desde", 1}}})}}, {"", "", "2", ""}},
      {"not an object", Json::array({1, 2}), {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CloseData data = CloseData::fromAnswer(c.answer);
    EXPECT_EQ(data.totalCmptes, c.expected[0]);
    EXPECT_EQ(data.desde, c.expected[1]);
    EXPECT_EQ(data.hasta, c.expected[2]);
    EXPECT_EQ(data.periodo, c.expected[3]);
  }
}

TEST(CashCloseData, OnlyAnEmptyOrZeroTotalMeansNothingToClose) {
  const std::vector<std::pair<QString, bool>> cases = {{"", false}, {"0", false}, {"0.0", true}, {"00", true}, {"3", true}};
  for (const auto& [total, has] : cases) EXPECT_EQ(CloseData{.totalCmptes = total}.hasDocuments(), has) << total.toStdString();
}

TEST(CashCloseData, TypedAmountsTakeCommasOnlyBetweenThousands) {
  const std::vector<std::pair<QString, std::optional<double>>> cases = {
      {"1,250.50", 1250.5}, {"1,250", 1250.0}, {"12,345,678.9", 12345678.9}, {" 40.30 ", 40.3}, {"", 0.0},
      {"   ", 0.0},         {"0.5", 0.5},      {"12,5", std::nullopt},        {"1,25", std::nullopt},
      {"1,2500", std::nullopt}, {"1250,50", std::nullopt}, {",250", std::nullopt}, {"1,250.5,0", std::nullopt},
      {"abc", std::nullopt},    {"12.5.1", std::nullopt},  {"nan", std::nullopt},  {"inf", std::nullopt},
  };
  for (const auto& [text, amount] : cases) EXPECT_EQ(pos::amountFromText(text), amount) << text.toStdString();
}

// No typed amount is posted beyond what a till meets, nor as a number that
// is no finite amount (1e308 taken in cents would post infinity, sent as null).
TEST(CashCloseData, TypedAmountsBeyondTheBoundAreRefused) {
  const std::vector<std::pair<QString, std::optional<double>>> cases = {
      {"12345678901234567890", std::nullopt}, {"1e15", std::nullopt},  {"1e308", std::nullopt},
      {"1e400", std::nullopt},                {"-1e308", std::nullopt}, {"inf", std::nullopt},
      {"-inf", std::nullopt},                 {"nan", std::nullopt},   {"1,000,000,000", std::nullopt},
      {QString(40, QLatin1Char('9')), std::nullopt},
      {"999,999,999.99", 999999999.99},       {"999999999.99", 999999999.99}, {"-999999999.99", -999999999.99},
  };
  for (const auto& [text, amount] : cases) EXPECT_EQ(pos::amountFromText(text), amount) << text.toStdString();
}

// The close posts what the screen shows with two decimals: a typed amount is
// taken in cents.
TEST(CashCloseData, TypedAmountsAreTakenInCents) {
  const std::vector<std::pair<QString, double>> cases = {
      {"12.346", 12.35}, {"12.344", 12.34}, {"1,250.504", 1250.5}, {"19.999", 20.0}, {"0.004", 0.0}, {"-3.336", -3.34},
  };
  for (const auto& [text, amount] : cases) EXPECT_EQ(pos::amountFromText(text), amount) << text.toStdString();
}

TEST(CashCloseData, RequestKeepsTheBackEndsKeyOrderAndSendsAmountsAsReals) {
  const CloseData data{"12", "F-1", "F-9", "2026-12"};
  const Json request = pos::closeRequest("002", QDate(2026, 3, 7), data, {150.0, 0.0, 12.5, 3.0});
  EXPECT_EQ(request.dump(),
            R"({"txtcaja":"002","txtfecha":"2026-03-07","deposito":"N","totalCmptes":"12","desde":"F-1",)"
            R"("hasta":"F-9","periodo":"2026-12","valor":150.0,"txtproveedor":0.0,"txtcajachica":12.5,"vlrcxc":3.0})");
}

TEST(CashCloseData, CloseNumberIsAWholeNumberOfTheSummary) {
  struct Case {
    const char* what;
    Json report;
    qint64 number;
  };
  const std::vector<Case> cases = {
      {"number", {{"jsonrpt", {{"num_cierre", 57}}}}, 57},
      {"text", {{"jsonrpt", {{"num_cierre", "57"}}}}, 57},
      {"summary as JSON text", {{"jsonrpt", R"({"num_cierre": 57})"}}, 57},
      {"real", {{"jsonrpt", {{"num_cierre", 12.0}}}}, 0},
      {"zero", {{"jsonrpt", {{"num_cierre", "0"}}}}, 0},
      {"missing", {{"jsonrpt", Json::object()}}, 0},
      {"text that is not JSON", {{"jsonrpt", "num_cierre=57"}}, 0},
      {"JSON text of a list", {{"jsonrpt", "[57]"}}, 0},
      {"no summary", {{"jsonrpt1", {{"num_cierre", 57}}}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(pos::closeNumber(c.report), c.number) << c.what;
}

}  // namespace
