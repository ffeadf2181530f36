// POSIX helpers shared by both POSIX hosts: packed FAT date and time from and to the host's local
// time.
#include "platform/posix/fat_time.h"

FatDateTime FatFromHostTime(std::time_t seconds) {
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return {0x0021, 0};  // 1 January 1980
  int year = local.tm_year + 1900;
  if (year < 1980) return {0x0021, 0};
  if (year > 2107)
    return {static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31),
            static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)};
  FatDateTime packed;
  packed.date =
      static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  packed.time =
      static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return packed;
}

bool HostTimeFromFat(FatDateTime packed, std::time_t& seconds) {
  int day = packed.date & 0x1F;
  int month = (packed.date >> 5) & 0x0F;
  int hours = packed.time >> 11;
  int minutes = (packed.time >> 5) & 0x3F;
  int twoSeconds = packed.time & 0x1F;
  if (day < 1 || month < 1 || month > 12 || hours > 23 || minutes > 59 || twoSeconds > 29) {
    return false;
  }
  std::tm local{};
  local.tm_year = (packed.date >> 9) + 80;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hours;
  local.tm_min = minutes;
  local.tm_sec = twoSeconds * 2;
  local.tm_isdst = -1;
  seconds = std::mktime(&local);
  return seconds != static_cast<std::time_t>(-1);
}
