// The interview's keystroke replay as the shell's key reader meets it: the
// engine's flags through the replay service, a scripted channel in place of
// the keystroke file, the keyboard headless.
#include <deque>
#include <vector>

#include "interview/engine/replay.h"
#include "tests/shell/screen_fixture.h"

namespace zq {
namespace {

std::deque<int> g_channel;
std::vector<int> g_recorded;

int channel_key() {
  if (g_channel.empty()) return -1;
  int k = g_channel.front();
  g_channel.pop_front();
  return k;
}
void record(int key) { g_recorded.push_back(key); }

class Replay : public HeadlessScreen {
 protected:
  void SetUp() override {
    HeadlessScreen::SetUp();
    interview_replay_reset();
    interview_replay_install();
    event_loop_state().interview.next_key = channel_key;
    event_loop_state().interview.record = record;
    g_channel.clear();
    g_recorded.clear();
  }
  void TearDown() override {
    interview_replay_reset();
    HeadlessScreen::TearDown();
  }
  void replay(std::initializer_list<int> keys, char mode, bool step = false) {
    g_channel = keys;
    interview_replay_state() = {.replay = 1, .step = step, .mode = mode};
  }
};

TEST_F(Replay, ReplayedKeysComeFirstAndTheEndFallsThroughToTheKeyboard) {
  replay({'a', 'b'}, 'S');
  backend.add_text("k");
  EXPECT_EQ(get_key(0), 'a');
  EXPECT_EQ(get_key(0), 'b');
  EXPECT_EQ(get_key(0), 'k');  // the channel ended in this read
  EXPECT_EQ(interview_replay_state().replay, 0);
  EXPECT_EQ(g_recorded, std::vector<int>{'k'});  // only what was typed is recorded
}

// While the replay flag is not 0 the replay keys are dropped; otherwise
// they are keys like any other. (The keys come from a menu macro: the
// keyboard has no key that gives these codes.)
TEST_F(Replay, ReplayKeysAreDroppedWhileTheFlagIsNotZero) {
  event_loop_state().menu_macro_key = channel_key;
  struct Case {
    int flag;
    int key;
    bool dropped;
  } cases[] = {{0, 664, false}, {-1, 664, true}, {-1, 669, true}, {-1, 663, false},
               {-1, 670, false}, {2, 667, true}, {0, 669, false}};
  for (const Case& c : cases) {
    interview_replay_state() = {.replay = c.flag, .mode = 'S'};
    g_channel = {c.key, 'x'};
    EXPECT_EQ(get_key(0), c.dropped ? 'x' : c.key) << c.flag << " " << c.key;
    if (!c.dropped) {
      EXPECT_EQ(get_key(0), 'x');
    }
  }
}

// After each replayed key: "S" does not pause (keys typed meanwhile stay),
// "R" drops the keys typed meanwhile. The letter's case does not matter.
TEST_F(Replay, ModeLetterDecidesWhatHappensToKeysTypedMeanwhile) {
  for (char mode : {'S', 's'}) {
    replay({'a'}, mode);
    backend.add_text("z");
    EXPECT_EQ(get_key(0), 'a') << mode;
    EXPECT_EQ(get_key(0), 'z') << mode;
  }
  for (char mode : {'R', 'r'}) {
    replay({'a'}, mode);
    backend.add_text("z");
    backend.add_idle(1);  // what comes after the pause
    backend.add_text("k");
    EXPECT_EQ(get_key(0), 'a') << mode;
    EXPECT_EQ(get_key(0), 'k') << mode;
  }
  interview_replay_state().mode = 's';
  EXPECT_EQ(interview_replay().mode, 'S');
}

int g_remote_answers = 0;
int remote_escape(int, int mode) { return mode == 0 && g_remote_answers++ == 0 ? 27 : 0; }

// In step mode a watching station's Esc ends the replay; it is then the key
// of this read, as a watcher's key is without replay.
TEST_F(Replay, StepModeEndsAtAWatchersEscape) {
  g_remote_answers = 0;
  event_loop_state().screen_share_update = remote_escape;
  replay({'a', 'b'}, 'M', true);
  EXPECT_EQ(get_key(0), 27);
  EXPECT_EQ(interview_replay_state().replay, 0);
  EXPECT_FALSE(interview_replay_state().step);
  EXPECT_EQ(g_recorded, std::vector<int>{27});
}

// In step mode the key that ends a timed wait is the go-ahead and is used up;
// an Esc ends the replay.
TEST_F(Replay, StepModeWaitTakesTheGoAheadOrEscape) {
  interview_replay_state() = {.replay = 1, .step = true, .mode = 'M'};
  backend.add_text("x");
  EXPECT_EQ(wait_key_timed(-300), 1);
  EXPECT_TRUE(keyboard_state().buffer.empty());
  EXPECT_EQ(interview_replay_state().replay, 1);
  backend.add_code(27);
  EXPECT_EQ(wait_key_timed(-300), 1);
  EXPECT_EQ(interview_replay_state().replay, 0);
  EXPECT_FALSE(interview_replay_state().step);
  // Without step mode the key stays for the next read.
  backend.add_text("y");
  EXPECT_EQ(wait_key_timed(-300), 1);
  EXPECT_EQ(get_key(0), 'y');
}

}  // namespace
}  // namespace zq
