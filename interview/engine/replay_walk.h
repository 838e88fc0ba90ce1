// The walk of a stored case replayed (ENTRY REPLAY): the case's stored
// answers are set aside, the answers cleared, and the walk goes through the
// questionnaire as it stands now, each question taking the next of its
// stored items (a question in a loop has one item an iteration). What each
// question does:
//   computed                  computed again, as in any interview
//   replay variant 1          its stored item taken and checked
//   variant 2, chosen         asked again, the stored item offered
//   variant 2, not chosen     its stored item taken as it stands
//   no stored item            asked (force-answers), else the replay fails
// A question that the group line of its form passes over on the answers as
// they stand is passed over as in the interview: it takes none of its
// stored items (a stored answer it had is left out at the end).
// A stored item the check refuses makes the replay of the case fail (the
// reason said). A failed replay keeps the case as it was stored: the case
// loop does not write it. While a case is
// replayed the interviewer's commands that move the walk (back-up, jumps,
// edits) are refused: the stored items are taken in the walk's order.
//
// At the end of the walk, stored answers of main-sequence questions the
// walk never took (a route that changed) are dropped from the case with
// force-answers set, and make the replay fail without it; questions outside
// the main sequence keep their stored answers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

struct ReplayWalkState {
  bool on = false;
  // A partial re-run's walk: the questions of its range are asked (the
  // re-run's driver draws their answers), the others keep their stored
  // answers, and the range is walked once.
  bool rerun = false;
  std::vector<std::string> stored;               // by question: the answer as stored
  std::vector<std::vector<std::string>> items;   // by question: its stored items
  std::vector<size_t> used;                      // by question: the items taken
  int taken = 0;        // how the current answer came (ReplayTaken below)
  bool asking = false;  // the current question is asked of the interviewer
  std::string offered;  // the stored item offered when it is asked
  bool failed = false;
  std::string failure;  // why the replay of the case failed
};
enum ReplayTaken : int { kReplayAsked = 0, kReplayUnchecked = 1, kReplayChecked = 2 };
ReplayWalkState& replay_walk();
void replay_walk_reset();

// The interview's routing inside its forms, which the replay follows as
// the interview does (the keyboard driver's form mode fills it): true when
// question qn stands on the form of an earlier question and a group line of
// that form passes it over on the answers as they stand. Null: no form
// routes anything.
struct ReplayWalkHooks {
  bool (*form_passes_over)(int qn) = nullptr;
};
ReplayWalkHooks& replay_walk_hooks();

// True when question qn is asked again in a replay of chosen questions.
bool replay_question_chosen(int qn);
// Starts the replay of the case whose stored answers the engine holds.
void replay_walk_begin();
// A new question: the replay's asking state cleared.
void replay_walk_question();
// The current question's answer: 0 a stored item taken into the current
// line, 1 the interviewer is asked (with replay_walk().offered), -1 the
// replay failed.
int replay_walk_answer();
// An overlay field's question in the replay: its stored answer taken into
// the current line as it stands (true), for running the overlay again would
// ask its questions again and store another case of its own; false when
// none is stored (the overlay runs).
bool replay_walk_overlay_kept();
// An answer the walk refused: 1 the question is asked (again), 0 the item
// is stored as it stands, -1 the replay of the case failed.
int replay_walk_refused(const std::string& why);
// An interviewer's command during the replay: true when it is refused.
bool replay_walk_command_refused(std::string_view answer);
// The end of the walk: empty when the case may be written, else why not.
std::string replay_walk_end();
// The replay of the case ended (written or not).
void replay_walk_stop();

}  // namespace zq
