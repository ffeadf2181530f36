// POSIX helpers shared by both POSIX hosts: conversion between the host's time and the packed FAT
// date and time (local time, 2-second steps) that both systems hand to their layers.
#pragma once

#include <cstdint>
#include <ctime>

struct FatDateTime {
  std::uint16_t date;  // bits 15-9 year - 1980, 8-5 month, 4-0 day
  std::uint16_t time;  // bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2
};

// The local date and time of a host time; times before 1980 or after 2107 are clamped to the
// range the packed form can hold.
FatDateTime FatFromHostTime(std::time_t seconds);
// The host time of a packed local date and time; false when the fields are out of range.
bool HostTimeFromFat(FatDateTime packed, std::time_t& seconds);
