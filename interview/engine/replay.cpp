#include "interview/engine/replay.h"

#include "shell/input/eventloop.h"

namespace zq {

namespace {

InterviewReplayState g_replay;

ReplayFlags flags() { return {.replay = g_replay.replay, .step = g_replay.step, .mode = g_replay.mode}; }

void stop() {
  g_replay.replay = 0;
  g_replay.step = false;
}

// The keystroke channel itself comes with the engine's keystroke files:
// until then it has no keys (a replay ends at once) and records nothing.
int no_key() { return -1; }
void record_nothing(int) {}

}  // namespace

InterviewReplayState& interview_replay_state() { return g_replay; }
void interview_replay_reset() { g_replay = InterviewReplayState{}; }

void interview_replay_install() {
  event_loop_state().interview = {.flags = flags, .next_key = no_key, .stop = stop, .record = record_nothing};
}

}  // namespace zq
