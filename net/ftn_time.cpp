// The time texts of ftn_time.h, from the local time zone.
#include "net/ftn_time.h"

#include <cstdio>

namespace {

std::tm Local(std::time_t when) {
  std::tm t{};
  localtime_r(&when, &t);
  return t;
}

}  // namespace

PacketDate PacketDateOf(std::time_t when) {
  std::tm t = Local(when);
  // tm_year counts from 1900 and is made a full year, while the month stays as tm_mon has it, with
  // January as 0.
  return {static_cast<uint16_t>(t.tm_year + 1900), static_cast<uint16_t>(t.tm_mon),
          static_cast<uint16_t>(t.tm_mday),        static_cast<uint16_t>(t.tm_hour),
          static_cast<uint16_t>(t.tm_min),         static_cast<uint16_t>(t.tm_sec)};
}

std::string MessageDateText(std::time_t when) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm t = Local(when);
  char text[24];
  std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", t.tm_mday, kMonths[t.tm_mon],
                t.tm_year % 100, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

std::string TzutcText(std::time_t when) {
  // tm_gmtoff is in seconds east of UTC, so zones to the west are negative.
  long minutes = Local(when).tm_gmtoff / 60;
  char sign = minutes < 0 ? '-' : '+';
  // The sign is printed separately, so the digits come from the absolute value: -12600 seconds are
  // -210 minutes and give "-0330".
  if (minutes < 0) minutes = -minutes;
  char text[24];
  std::snprintf(text, sizeof text, "%c%02ld%02ld", sign, minutes / 60 % 100, minutes % 60);
  return text;
}
