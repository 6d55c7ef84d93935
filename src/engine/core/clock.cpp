/*
 * Converts between calendar fields and plain day or second counts, so that date arithmetic,
 * validation and the settable clock all work on integers. The two day conversions are inverses and
 * the rest builds on them: AddDays and the seconds conversion go through day numbers, and the
 * parsers check a date by a round trip. No time zone is applied except where Clock::Now asks the
 * system for local time.
 */
#include "engine/core/clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace engine {

// Howard Hinnant's days-from-civil and its inverse: exact for every Gregorian date.
int64_t LocalDateTime::DaysSinceEpoch() const {
  // Years are counted from March, which puts the leap day last: January and February belong to the
  // year before. For 1970-01-01, y is 1969, era 4, yoe 369, mp 10, doy 306 and doe 135080, so 4 *
  // 146097 + 135080 - 719468 gives 0.
  const int64_t y = year - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

LocalDateTime LocalDateTime::FromDaysSinceEpoch(int64_t z) {
  z += 719468;
  // Division truncates toward zero, so negative values are shifted first to round down and keep
  // doe within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing: doe 1460 is the leap day ending year 3, and (1460 -
  // 1) / 365 gives 3 where 1460 / 365 would give 4.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  LocalDateTime d;
  d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
  return d;
}

LocalDateTime LocalDateTime::FromSecondsSinceEpoch(int64_t s) {
  // Rounds down before 1970 too, so rest is never negative: -1 gives day -1 and rest 86399, which
  // is 1969-12-31 23:59:59.
  int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
  int64_t rest = s - days * 86400;
  LocalDateTime d = FromDaysSinceEpoch(days);
  d.hour = static_cast<int>(rest / 3600);
  d.minute = static_cast<int>(rest / 60 % 60);
  d.second = static_cast<int>(rest % 60);
  return d;
}

LocalDateTime LocalDateTime::AddDays(int days) const {
  LocalDateTime d = FromDaysSinceEpoch(DaysSinceEpoch() + days);
  d.hour = hour;
  d.minute = minute;
  d.second = second;
  return d;
}

std::string LocalDateTime::FormatDate() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", day, month, year);
  return buf;
}

static bool ValidDate(int y, int m, int d) {
  if (m < 1 || m > 12 || d < 1 || y < 1 || y > 9999) return false;
  LocalDateTime t{y, m, d};
  // A day the month lacks spills into the next one and comes back different: 31 February 2023
  // returns as 3 March.
  return LocalDateTime::FromDaysSinceEpoch(t.DaysSinceEpoch()) == t;
}

std::optional<LocalDateTime> LocalDateTime::ParseDate(const std::string& text) {
  int d, m, y;
  char tail;
  // The extra %c matches only if text follows the date, which makes the count 4 and refuses the
  // input.
  if (std::sscanf(text.c_str(), "%2d-%2d-%4d%c", &d, &m, &y, &tail) != 3) return std::nullopt;
  if (!ValidDate(y, m, d)) return std::nullopt;
  return LocalDateTime{y, m, d};
}

std::string LocalDateTime::FormatIso() const {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  return buf;
}

std::optional<LocalDateTime> LocalDateTime::ParseIso(const std::string& text) {
  LocalDateTime t;
  char tail;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                  &t.second, &tail) != 6)
    return std::nullopt;
  if (!ValidDate(t.year, t.month, t.day) || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 ||
      t.second < 0 || t.second > 59)
    return std::nullopt;
  return t;
}

LocalDateTime Clock::Now(double realTimeNow) const {
  if (setTo_ && setAt_) {
    const auto elapsed = static_cast<int64_t>(std::floor(realTimeNow - *setAt_));
    return LocalDateTime::FromSecondsSinceEpoch(setTo_->SecondsSinceEpoch() + elapsed);
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The tm struct counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

void Clock::Set(const LocalDateTime& when, double realTimeNow) {
  setTo_ = when;
  setAt_ = realTimeNow;
}

}  // namespace engine
