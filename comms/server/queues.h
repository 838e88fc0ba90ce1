// The walks of the next-record search (queues.cpp, fallback.cpp). Code
// outside comms/server uses server.h.
#pragma once

#include "comms/server/server_internal.h"

namespace zq {

// The next record of an appointment list (12, 21 to 23), or 0; counter
// says why the last member was passed over (5 quota full, 6 another's
// appointment, 7 no skill). The record found is taken out of its list.
uint32_t ServerScanQueue(ServerContext& c, int list, int& counter);
// The next record of a recall list (16, 17), or 0.
uint32_t ServerScanRecallQueue(ServerContext& c, int list);
// Moves the current record on to the end of its slot by the class rules: 1
// when it was moved.
int NextSlotTime(ServerContext& c, uint32_t local, uint32_t record, int32_t offset);
// A fresh record or a generated one, or 0 with the reason.
uint32_t ServerFallback(ServerContext& c, int& reason);
uint32_t ServerGenerateNumber(ServerContext& c);
// The sub-sample's own quota (the numbered quota of its id) is full.
bool subsample_full(ServerContext& c, uint16_t id);

}  // namespace zq
