#pragma once
// The local date and time the game reads. Scripts and tests can set it; from then on it
// advances with real time.
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

struct LocalDateTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;

  // Days since 1970-01-01 of the date part (proleptic Gregorian).
  int64_t DaysSinceEpoch() const;
  static LocalDateTime FromDaysSinceEpoch(int64_t days);
  LocalDateTime AddDays(int days) const;
  LocalDateTime DateOnly() const { return {year, month, day, 0, 0, 0}; }
  int64_t SecondsSinceEpoch() const { return DaysSinceEpoch() * 86400 + hour * 3600 + minute * 60 + second; }
  static LocalDateTime FromSecondsSinceEpoch(int64_t seconds);
  // "dd-MM-yyyy"
  std::string FormatDate() const;
  static std::optional<LocalDateTime> ParseDate(const std::string& ddMMyyyy);
  // "YYYY-MM-DD HH:MM:SS"
  std::string FormatIso() const;
  static std::optional<LocalDateTime> ParseIso(const std::string& text);
  bool operator==(const LocalDateTime&) const = default;
};

class Clock {
 public:
  // Now, in local time: the system clock, or the set date advanced by real time since it was set.
  LocalDateTime Now(double realTimeNow) const;
  void Set(const LocalDateTime& when, double realTimeNow);
  void Reset() {
    setTo_.reset();
    setAt_.reset();
  }

 private:
  std::optional<LocalDateTime> setTo_;
  std::optional<double> setAt_;
};

}  // namespace engine
