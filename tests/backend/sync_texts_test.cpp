// Texts of the synchronisation: error texts, money texts and date texts.
#include "backend/http_types.h"
#include "backend/sync/date_text.h"
#include "backend/sync/format_exception.h"
#include "backend/sync/money_text.h"
#include "backend/sync/sync_error_text.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <optional>

namespace {

using backend::friendlySyncError;
using backend::sanitizeSyncError;

const QString kGeneric = QString::fromUtf8(backend::kSyncGenericText);
const QString kNoConnection = QString::fromUtf8(backend::kSyncNoConnectionText);
const QString kInvalid = QString::fromUtf8(backend::kSyncInvalidResponseText);

TEST(SyncErrorText, SanitizeTable) {
  const QString exactly180(180, u'a');
  const QString long200 = QString(150, u'b') + QString(50, u'c');
  struct Case {
    std::optional<QString> input;
    QString expected;
  };
  const Case cases[] = {
      {std::nullopt, kGeneric},
      {QString(), kGeneric},
      {QStringLiteral("   \t "), kGeneric},
      {QStringLiteral("  Cliente bloqueado  "), QStringLiteral("Cliente bloqueado")},
      {exactly180, exactly180},
      {long200, long200.left(177) + QStringLiteral("...")},
      {QStringLiteral("Syntax: UNEXPECTED CHARACTER near 3"), kInvalid},
      {QStringLiteral("FormatException: Unexpected sync response"), kInvalid},
      {QStringLiteral("bad data at offset 12"), kInvalid},
      {QStringLiteral("SocketException: Connection refused"), kNoConnection},
      {QStringLiteral("HttpFailure(connectionError)"), kNoConnection},
      {QStringLiteral("HTTP error 500"), kNoConnection},
      {QStringLiteral("El socket del cajero no responde"), QStringLiteral("El socket del cajero no responde")},
      {QStringLiteral("TypeError: null is not a subtype of String"), kGeneric},
      {QStringLiteral("[json.exception.type_error.302] type must be string, but is number"), kGeneric},
      {QStringLiteral("Some failure\nStack trace: #0 main"), kGeneric},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sanitizeSyncError(c.input), c.expected) << (c.input ? c.input->toStdString() : "none");
  }
}

TEST(SyncErrorText, FriendlyTextOfFailures) {
  EXPECT_EQ(friendlySyncError(std::make_exception_ptr(backend::FormatException("Unexpected sync response"))),
            kInvalid);
  try {
    const auto parsed = nlohmann::ordered_json::parse("{oops");
    ADD_FAILURE() << parsed.dump();
  } catch (...) {
    EXPECT_EQ(friendlySyncError(std::current_exception()), kInvalid);
  }
  EXPECT_EQ(friendlySyncError(std::make_exception_ptr(std::runtime_error("Caja cerrada"))),
            QStringLiteral("Caja cerrada"));
  EXPECT_EQ(friendlySyncError(std::make_exception_ptr(42)), kGeneric);
  EXPECT_EQ(friendlySyncError(nullptr), kGeneric);
}

TEST(SyncErrorText, FriendlyTextOfHttpFailures) {
  using backend::FailureKind;
  auto failure = [](FailureKind kind, std::optional<backend::Json> body) {
    std::optional<backend::Response> response;
    if (body) {
      response.emplace();
      response->statusCode = 500;
      response->data = body;
      response->bytes = QByteArray::fromStdString(body->dump());
    }
    return std::make_exception_ptr(backend::HttpFailure(kind, {}, response, QStringLiteral("x"), true));
  };
  for (FailureKind kind : {FailureKind::ConnectionTimeout, FailureKind::SendTimeout, FailureKind::ReceiveTimeout,
                           FailureKind::ConnectionError}) {
    EXPECT_EQ(friendlySyncError(failure(kind, std::nullopt)), kNoConnection);
  }
  EXPECT_EQ(friendlySyncError(failure(FailureKind::BadResponse, backend::Json("Caja cerrada por cierre"))),
            QStringLiteral("Caja cerrada por cierre"));
  EXPECT_EQ(friendlySyncError(failure(FailureKind::BadResponse, std::nullopt)), kGeneric);
  EXPECT_EQ(friendlySyncError(failure(FailureKind::BadCertificate, std::nullopt)), kGeneric);
  // The text form of the failure itself names the client's failure type.
  EXPECT_EQ(sanitizeSyncError(QString::fromUtf8(
                backend::HttpFailure(FailureKind::Unknown, {}, std::nullopt, "boom", false).what())),
            kNoConnection);
}

TEST(SyncMoneyText, RoundsExactBinaryValueWithTiesAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  };
  const Case cases[] = {
      {12.5, 2, "12.50"},
      {150.8, 2, "150.80"},
      {150.0, 4, "150.0000"},
      {0.12 * 90.0, 4, "10.8000"},  // 10.799999999999999
      {0.125, 2, "0.13"},           // exact tie: away from zero
      {-0.125, 2, "-0.13"},
      {2.675, 2, "2.67"},           // stored below the tie
      {1.005, 2, "1.00"},           // stored below the tie
      {0.00005, 4, "0.0001"},       // stored just above the tie
      {0.30005, 4, "0.3000"},       // stored just below the tie
      {0.5, 0, "1"},
      {2.5, 0, "3"},
      {9.995, 2, "9.99"},
      {99.995, 2, "100.00"},        // stored above the tie: carries
      {999.9999, 2, "1000.00"},
      {-0.001, 2, "0.00"},          // no negative zero
      {0.0, 2, "0.00"},
      {1234567.891, 2, "1234567.89"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(backend::fixedText(c.value, c.decimals).toStdString(), c.expected) << c.value;
  }
}

TEST(SyncDateText, LocalDateAndStamp) {
  const QDateTime morning(QDate(2025, 3, 7), QTime(9, 5, 0));
  EXPECT_EQ(backend::localDateText(morning), QStringLiteral("2025-03-07"));
  EXPECT_EQ(backend::syncStampText(morning), QStringLiteral("2025-03-07 09:05:00"));
  EXPECT_EQ(backend::syncStampText(QDateTime(QDate(2000, 1, 1), QTime(0, 0))), QStringLiteral("2000-01-01 00:00:00"));
  const QDateTime earlyYear(QDate(987, 12, 31), QTime(23, 59, 59));
  EXPECT_EQ(backend::localDateText(earlyYear), QStringLiteral("0987-12-31"));
  EXPECT_EQ(backend::localDateText(earlyYear, false), QStringLiteral("987-12-31"));
  // A UTC time is written as the local time of the same instant.
  const QDateTime utc = morning.toUTC();
  EXPECT_EQ(backend::syncStampText(utc), QStringLiteral("2025-03-07 09:05:00"));
}

}  // namespace
