/*
 * Checks small conversions that turn stored or downloaded values into working ones: document
 * numbers, the sync interval, the time of the last sync and PIN digests. They are called as plain
 * functions with no database open. Input that gives nothing usable leads to a fixed result: nine
 * zeros, 25 minutes, no time, or a failed verification.
 */
#include "db/document_sequence.h"
#include "db/pin_digest.h"
#include "db/sync_schedule.h"
#include "scoped_time_zone.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>


namespace {

using Json = nlohmann::ordered_json;

// A string and a number with the same digits give the same result, and 1234.0 loses its fraction.
// Shorter values get zeros in front, longer ones lose their leading digits: 12345678901 becomes
// 345678901. Letters are kept, not refused.
TEST(DocumentSequence, PadsToNineAndKeepsTheLastNine) {
  struct Case {
    Json value;
    const char* expected;
  };
  const Case cases[] = {
      {Json("1234"), "000001234"},
      {Json(1234), "000001234"},
      {Json(123456), "000123456"},
      {Json("123456789"), "123456789"},
      {Json("1234567890"), "234567890"},
      {Json(12345678901LL), "345678901"},
      {Json(nullptr), "000000000"},
      {Json(""), "000000000"},
      {Json(1234.0), "000001234"},
      {Json("00A12"), "000000A12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db::DocumentSequence::fromStartData(c.value), QString::fromLatin1(c.expected)) << c.value.dump();
  }
}

TEST(SyncSchedule, IntervalMinutes) {
  struct Case {
    std::optional<QString> stored;
    int minutes;
  };
  // The last case sits at the limit of a signed 32-bit count of milliseconds: 35791 * 60000 =
  // 2147460000 still fits, while one minute more would give 2147520000, above 2147483647.
  const Case cases[] = {
      {std::nullopt, 25},                // no row or NULL
      {QStringLiteral("10"), 10},        // integer (read as its text) or text
      {QStringLiteral(" 15 "), 15},
      {QStringLiteral("abc"), 25},
      {QStringLiteral(""), 25},
      {QStringLiteral("10.5"), 25},
      {QStringLiteral("0"), 25},         // would run cycles back to back
      {QStringLiteral("-5"), 25},
      {QStringLiteral("99999999"), 25},  // beyond what a timer can hold
      {QStringLiteral("35791"), 35791},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db::SyncSchedule::intervalMinutesFrom(c.stored), c.minutes) << c.stored.value_or("<none>").toStdString();
  }
}

class LocalZone : public ::testing::Test {
 protected:
  // POSIX zone strings count the offset westwards, so the minus sign means ahead of UTC.
  testsupport::ScopedTimeZone zone{"IST-5:30"};  // Kolkata, east of UTC
  // 5.5 hours are 19800 seconds. If the zone did not take effect, the cases that tell local time
  // from UTC could prove nothing, so the test ends here.
  void SetUp() override { ASSERT_EQ(testsupport::ScopedTimeZone::offsetNow(), 19800); }
};

TEST_F(LocalZone, LastSyncFromStoredText) {
  const qint64 instant = 1714557600000LL;  // 2024-05-01 10:00:00 UTC
  // 10:00 in this zone is 04:30 UTC, or 1714537800000 ms, so a text without a zone that was read
  // as UTC would be off by 19800000 ms.
  const QDateTime localText(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime);
  struct Case {
    QString stored;
    std::optional<qint64> ms;
  };
  const Case cases[] = {
      {QStringLiteral("1714557600"), instant},      // seconds
      {QStringLiteral("1714557600000"), instant},   // milliseconds
      {QStringLiteral("  1714557600 "), instant},
      {QStringLiteral("999999999999"), 999999999999000LL},  // just below the millisecond threshold
      {QStringLiteral("2024-05-01T10:00:00Z"), instant},
      {QStringLiteral("2024-05-01T12:00:00+02:00"), instant},
      {QStringLiteral("2024-05-01 10:00:00"), localText.toMSecsSinceEpoch()},
      {QStringLiteral("2024-05-01"), QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch()},
      {QStringLiteral(""), std::nullopt},
      {QStringLiteral("abc"), std::nullopt},
      {QStringLiteral("2024-05-01garbage"), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = db::SyncSchedule::lastSyncFrom(c.stored);
    ASSERT_EQ(got.has_value(), c.ms.has_value()) << c.stored.toStdString();
    if (got) {
      EXPECT_EQ(got->toMSecsSinceEpoch(), *c.ms) << c.stored.toStdString();
      EXPECT_EQ(got->timeSpec(), Qt::LocalTime) << c.stored.toStdString();
    }
  }
}

TEST(PinDigest, SaltedDigestsVerifyAndThePlaceholderNever) {
  const QString a = db::PinDigest::make(QStringLiteral("1234"));
  const QString b = db::PinDigest::make(QStringLiteral("1234"));
  ASSERT_FALSE(a.isEmpty());
  EXPECT_NE(a, b);  // a fresh salt every time
  EXPECT_FALSE(a.contains(QStringLiteral("1234")));
  EXPECT_NE(a, QLatin1String(db::PinDigest::kPlaceholder));
  EXPECT_TRUE(db::PinDigest::verify(QStringLiteral("1234"), a));
  EXPECT_TRUE(db::PinDigest::verify(QStringLiteral("1234"), b));
  EXPECT_FALSE(db::PinDigest::verify(QStringLiteral("1235"), a));
  // The stored value must be a digest: a PIN stored as plain digits does not match even itself.
  EXPECT_FALSE(db::PinDigest::verify(QStringLiteral("73591"), QStringLiteral("73591")));
  EXPECT_FALSE(db::PinDigest::verify(QStringLiteral("7359"), QStringLiteral("73591")));
  EXPECT_FALSE(db::PinDigest::verify(QStringLiteral(""), QString()));
  EXPECT_FALSE(db::PinDigest::verify(QStringLiteral("1234"), QStringLiteral("$argon2id$garbage")));
}

}  // namespace
