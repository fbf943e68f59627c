// Brazil's time zone for the tests that show or convert dates. CI runs in
// UTC, where a local time and a UTC time read alike, so a date shown in the
// wrong one passes unseen there; the users are in Brazil. America/Sao_Paulo
// is three hours behind UTC all year (no summer time since 2019). Call it
// first thing in main, or in the fixture, before anything reads the zone.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifdef QT_CORE_LIB
#include <QDateTime>
#endif

namespace cte::testing {

inline void UseBrazilTimeZone() {
  setenv("TZ", "America/Sao_Paulo", 1);
  tzset();
  // Without the zone's data (package tzdata) the C library falls back to
  // UTC without a word: refuse to run rather than test in UTC unawares.
  const time_t midyear2024 = 1718452800;  // 2024-06-15 12:00 UTC
  struct tm local {};
  localtime_r(&midyear2024, &local);
  bool ok = local.tm_gmtoff == -3 * 3600;
#ifdef QT_CORE_LIB
  ok = ok && QDateTime::fromSecsSinceEpoch(midyear2024, Qt::LocalTime).offsetFromUtc() == -3 * 3600;
#endif
  if (!ok) {
    std::fprintf(stderr, "America/Sao_Paulo is not in effect: install tzdata (scripts/setup.sh)\n");
    std::abort();
  }
}

}  // namespace cte::testing
