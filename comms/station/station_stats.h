// The live statistics of the stations that the supervisor's screens show:
// per station the counts and times of the timed codes its interviews keep,
// one 8-character column a shown row. The interview keeps them; it fills
// this service at install (the supervision modules sit below it).
#pragma once

#include <string>

namespace zq {

struct StationStatsService {
  bool (*load)() = nullptr;
  void (*free)() = nullptr;
  int (*text)(int station, std::string& destination, int form) = nullptr;
};
StationStatsService& station_stats_service();
void station_stats_reset();

// The definitions of the rows read and the shared file of the stations'
// counts opened; false when the counts cannot be read (no row is shown).
bool station_stats_load();
void station_stats_free();
// Appends to destination, for the station: form 2 one 8-character value a
// shown row, form 3 the rows' headings. The number of rows shown (0 when
// the statistics are not loaded).
constexpr int kStationStatsValues = 2, kStationStatsHeadings = 3;
int station_stats_text(int station, std::string& destination, int form);

}  // namespace zq
