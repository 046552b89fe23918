// DateTime: a calendar date with a time of day, to the second, without a time zone (local
// wall-clock time, as the database stores it: "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS").
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace taliv {

class DateTime {
public:
    constexpr DateTime() = default;  // 1899-12-30 00:00:00, the zero date
    static DateTime fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                              int second = 0);
    // "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DDTHH:MM:SS"; nullopt when not a valid date.
    static std::optional<DateTime> parseIso(const std::string& text);

    int year() const;
    int month() const;
    int day() const;
    int hour() const { return static_cast<int>(secondOfDay() / 3600); }
    int minute() const { return static_cast<int>(secondOfDay() / 60 % 60); }
    int second() const { return static_cast<int>(secondOfDay() % 60); }
    // 1 = Sunday ... 7 = Saturday, whatever the locale's first day of the week.
    int weekday() const;
    DateTime dateOnly() const;  // midnight of the same day
    bool hasTimeOfDay() const { return secondOfDay() != 0; }

    // "YYYY-MM-DD" when there is no time of day, else "YYYY-MM-DD HH:MM:SS".
    std::string toIso() const;
    // Days since 1899-12-30, the time of day as the fraction (the stored serial date form).
    double toSerial() const;
    static DateTime fromSerial(double serial);

    int64_t daysSinceEpoch() const;  // whole days since 1899-12-30 (floor)
    int64_t totalSeconds() const { return seconds_; }
    static constexpr DateTime fromTotalSeconds(int64_t s) { return DateTime(s); }

    constexpr auto operator<=>(const DateTime&) const = default;

private:
    constexpr explicit DateTime(int64_t seconds) : seconds_(seconds) {}
    int64_t secondOfDay() const;
    int64_t seconds_ = 0;  // seconds since 1899-12-30 00:00:00
};

}  // namespace taliv
