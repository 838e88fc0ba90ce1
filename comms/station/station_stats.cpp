/*
 * Passes requests for the station statistics to the functions installed in g_service; text is
 * asked for only after a load that succeeded, and a reset frees through the old functions before
 * it clears them.
 */
#include "comms/station/station_stats.h"

namespace zq {

namespace {

StationStatsService g_service;
bool g_loaded = false;

}  // namespace

StationStatsService& station_stats_service() { return g_service; }

void station_stats_reset() {
  station_stats_free();
  g_service = StationStatsService{};
}

bool station_stats_load() {
  g_loaded = g_service.load && g_service.load();
  return g_loaded;
}

void station_stats_free() {
  if (g_loaded && g_service.free) g_service.free();
  g_loaded = false;
}

int station_stats_text(int station, std::string& destination, int form) {
  if (!g_loaded || !g_service.text) return 0;
  if (form != kStationStatsValues && form != kStationStatsHeadings) return 0;
  return g_service.text(station, destination, form);
}

}  // namespace zq
