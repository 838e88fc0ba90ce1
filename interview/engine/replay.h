// The interview's keystroke replay. The interview keeps a keystroke channel
// of its own: while it is replayed, its keys come before the keyboard's;
// while it is open and not replayed, the keys read are recorded into it. The
// engine sets and clears the flags here; the shell's key reader reads them
// through the replay service that interview_replay_install fills.
#pragma once

namespace zq {

struct InterviewReplayState {
  int replay = 0;     // positive while the channel is replayed
  bool step = false;  // each replayed key waits for a go-ahead (a key, or Esc to stop)
  char mode = 0;      // 'M' a pause after each key, 'R' typed keys dropped, 'S' no pauses; either case
};

InterviewReplayState& interview_replay_state();
void interview_replay_reset();

// Fills the key reader's replay service with this state (its flags and
// their stop; the channel itself is the question log's file, qlog.h).
void interview_replay_install();

}  // namespace zq
