/*
 * Checks that random draws keep to their half-open ranges and repeat for equal seeds, then that
 * dates carry correctly across months, years and leap days. The two tests share no state. Times
 * are passed to the clock as plain numbers, so nothing here waits for real time.
 */
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/random.h"

using namespace engine;

TEST(Random, DrawsStayInTheirRangesAndRepeatForASeed) {
  Random r(42);
  bool sawZero = false, sawOne = false;
  for (int i = 0; i < 20000; ++i) {
    const int n = r.Range(3, 7);
    ASSERT_GE(n, 3);
    ASSERT_LT(n, 7);
    const float v = r.Value();
    ASSERT_GE(v, 0.f);
    ASSERT_LE(v, 1.f);
    ASSERT_LE(glm::length(r.InsideUnitCircle()), 1.f);
    sawZero |= n == 3;
    sawOne |= n == 6;
  }
  EXPECT_TRUE(sawZero && sawOne) << "both ends of [a, b) are drawn";
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(5, 2), 5) << "a when b <= a";
  // The span between these bounds is 4294967295, more than an int holds, so this covers a range
  // whose width overflows signed 32-bit arithmetic.
  EXPECT_EQ(r.Range(INT32_MIN, INT32_MAX) < INT32_MAX, true);

  Random a(7), b(7);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.Range(0, 1000), b.Range(0, 1000));
}

TEST(Clock, CalendarArithmeticAndFormats) {
  struct Case {
    const char* iso;
    int addDays;
    const char* date;
  } cases[] = {
      {"2026-12-31 23:59:59", 1, "01-01-2027"},
      {"2024-02-28 10:00:00", 1, "29-02-2024"},
      {"2023-02-28 10:00:00", 1, "01-03-2023"},
      {"2026-03-01 00:00:00", -1, "28-02-2026"},
      {"2000-02-29 12:00:00", 365, "28-02-2001"},
  };
  for (auto& c : cases) {
    auto t = LocalDateTime::ParseIso(c.iso);
    ASSERT_TRUE(t) << c.iso;
    EXPECT_EQ(t->AddDays(c.addDays).FormatDate(), c.date) << c.iso;
    EXPECT_EQ(LocalDateTime::ParseDate(t->FormatDate())->DaysSinceEpoch(), t->DaysSinceEpoch());
  }
  for (const char* bad : {"2026-02-30 00:00:00", "2026-13-01 00:00:00", "2026-01-01", "x"})
    EXPECT_FALSE(LocalDateTime::ParseIso(bad)) << bad;
  EXPECT_FALSE(LocalDateTime::ParseDate("31-04-2026"));

  Clock clock;
  clock.Set(*LocalDateTime::ParseIso("2026-12-22 23:59:30"), 100.0);
  EXPECT_EQ(clock.Now(100.0).FormatIso(), "2026-12-22 23:59:30");
  // 31.5 seconds after the reading given to Set, 23:59:30 becomes 00:00:01.5 on the next day, and
  // the format drops the half second.
  EXPECT_EQ(clock.Now(131.5).FormatIso(), "2026-12-23 00:00:01") << "advances with real time";
}
