/*
 * Keeps the interview's single replay state and lends the shell's key reader two functions, one
 * copying its flags out and one ending the replay.
 */
#include "interview/engine/replay.h"

#include "shell/input/eventloop.h"

namespace zq {

namespace {

InterviewReplayState g_replay;

ReplayFlags flags() { return {.replay = g_replay.replay, .step = g_replay.step, .mode = g_replay.mode}; }

// The mode stays as it was.
void stop() {
  g_replay.replay = 0;
  g_replay.step = false;
}

}  // namespace

InterviewReplayState& interview_replay_state() { return g_replay; }
void interview_replay_reset() { g_replay = InterviewReplayState{}; }

void interview_replay_install() {
  InterviewReplayHooks& h = event_loop_state().interview;
  h.flags = flags;
  h.stop = stop;
}

}  // namespace zq
