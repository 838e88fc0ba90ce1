// IMPORT: the module, its dialogs and the placing of the cases.
#include "export/import/import.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <unordered_map>

#include "casedata/answers/codechars.h"
#include "casedata/qdt/qdt.h"
#include "casedata/seq/seqfile.h"
#include "export/export/export_internal.h"
#include "export/import/import_internal.h"
#include "runtime/files/install_open.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/questionnaire/loader.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

constexpr int kMsgModes = 75;
constexpr int kMsgFormats = 76;

// Without a slash npos + 1 is 0 and the whole name is returned.
std::string file_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// A name with a slash is used as it stands, a bare one is looked up; callers check for an empty
// result.
std::string input_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  return spec_named_path(2, name);
}

// The engine's switches for the writes of one import, as they were after.
struct EngineScope {
  // The copy is taken on construction, so the scope must stand before the first write; the
  // destructor then restores it on each way out.
  QdtEngine saved = qdt_state().engine;
  ~EngineScope() { qdt_state().engine = saved; }
};

// The result word a write takes to store a status.
int result_for(int status) { return status == kCaseComplete ? -1 : status; }

// The view points into the caller's string and must not outlive it.
std::string_view without_end(std::string_view a) {
  if (!a.empty() && static_cast<uint8_t>(a.back()) == code_chars().end) a.remove_suffix(1);
  return a;
}

// What the placing functions share during one import. The references are not owned, so the choice,
// result, handle and reader must outlive it. kept stays null until a case is first set aside, and
// keys is filled just for mode 3.
struct Run {
  const ImportChoice& c;
  ImportResult& r;
  QdtHandle& h;
  SeqReader& in;
  int count;
  std::unique_ptr<ExportFile> kept;
  std::unordered_map<std::string, std::vector<int32_t>> keys;
};

// Writes answers as case n: true when written.
bool write(Run& run, int32_t n, std::vector<std::string>& answers, int result, bool update) {
  // These switches are global and are set again for each write, because new and existing cases can
  // alternate within one import.
  QdtEngine& e = qdt_state().engine;
  e.result = result;
  e.keep_old = update;
  // The write call is not given the case number, so it has to be set on the handle first.
  run.h.current_case = n;
  if (qdt_write_case(run.h, update ? 0 : 1, run.count, answers) == 0) {
    ++run.r.written;
    return true;
  }
  // A refused case is reported and counted, and the import goes on with the next one.
  tab_say(kPanelImportWriteFailed, {static_cast<long>(n)});
  ++run.r.refused;
  return false;
}

void keep_aside(Run& run, int32_t n, const std::vector<std::string>& answers) {
  // The file is created with the first case set aside, so an import without clashes leaves none.
  // DATA.SEQ gives DATA.KEP, unless the user gave a name.
  if (!run.kept) {
    std::string base = file_name(run.in.path);
    base = base.substr(0, base.find('.')) + ".KEP";
    if (!run.c.kept_name.empty()) base = run.c.kept_name;
    run.kept = std::make_unique<ExportFile>();
    std::string path = spec_named_path(2, base);
    if (path.empty() || !run.kept->open(path)) {
      // Reset, so that a non-null kept means an open file here and at the commit.
      run.kept.reset();
      return;
    }
    // The question list goes in once, ahead of the first case.
    run.kept->add(seq_list_text(run.in.questions) + "\n");
    run.r.kept_path = path;
  }
  run.kept->add(seq_case_lines(n, run.in.values, answers, run.in.questions));
  ++run.r.kept_aside;
  tab_say(kPanelImportKeptAside, {static_cast<long>(n), file_name(run.r.kept_path)});
}

// Mode 1. A free number is written as a new case; a number already in use is written over with
// replace, or else goes to the kept file and leaves the stored case as it was.
void place_new(Run& run, int32_t n, std::vector<std::string>& answers, int status) {
  bool exists = qdt_case_to_rec(run.h, n) > 0;
  if (exists && !run.c.replace) {
    keep_aside(run, n, answers);
    return;
  }
  if (exists) {
    // Written over: an answer the file leaves empty becomes no answer.
    const CodeChars& cc = code_chars();
    // Just the questions the input lists are blanked; an empty answer to one it does not list is
    // passed on empty. An answer made of the end mark alone counts as empty.
    for (int q : run.in.questions)
      if (q <= run.count && without_end(answers[static_cast<size_t>(q)]).empty())
        answers[static_cast<size_t>(q)] = std::string(1, static_cast<char>(cc.blank)) + static_cast<char>(cc.end);
  }
  write(run, n, answers, result_for(status), exists);
}

void place_update(Run& run, int32_t n, std::vector<std::string>& answers) {
  // An update needs a stored case: an unknown number is reported and counted, and no case is
  // created for it.
  if (qdt_case_to_rec(run.h, n) <= 0) {
    tab_say(kPanelImportNotFound, {static_cast<long>(n)});
    ++run.r.not_found;
    return;
  }
  write(run, n, answers, kCaseKeepStatus, true);
}

// Both the index and the lookup build their keys here, so they compare alike: end mark and
// trailing blanks are cut, leading blanks still count.
std::string key_text(std::string_view a) {
  std::string k(without_end(a));
  k.erase(k.find_last_not_of(' ') + 1);
  return k;
}

// The key index: every case's answer to the key question.
void build_keys(Run& run) {
  std::vector<std::string> a;
  int32_t cases = qdt_case_count(run.h);
  for (int32_t n = 1; n <= cases; ++n) {
    // Numbers without a record and cases that cannot be read are left out of the index, so no key
    // leads to them.
    if (qdt_case_to_rec(run.h, n) <= 0) continue;
    run.h.current_case = n;
    if (qdt_read_case(run.h, 0, run.count, a) < 0) continue;
    std::vector<int32_t>& list = run.keys[key_text(a[static_cast<size_t>(run.c.key)])];
    // Cases are visited in rising order, so the first in a list is the lowest case number with
    // that key.
    list.push_back(n);
    // Said once per key, when its second case turns up, and not when every match is to be updated,
    // as then no choice is made between them.
    if (list.size() == 2 && !run.c.every) tab_say(kPanelImportDuplicateKey, {key_text(a[static_cast<size_t>(run.c.key)]), static_cast<long>(n)});
  }
}

void place_by_key(Run& run, std::vector<std::string>& answers) {
  auto it = run.keys.find(key_text(answers[static_cast<size_t>(run.c.key)]));
  if (it == run.keys.end()) {
    ++run.r.not_found;
    return;
  }
  // A copy, so that cutting it to one case leaves the index whole for later input cases with the
  // same key. The list holds at least one case, because build_keys makes an entry and fills it
  // together.
  std::vector<int32_t> cases = it->second;
  if (!run.c.every) cases.resize(1);
  // The same answers go to each matching case, and each write is counted.
  for (int32_t n : cases) write(run, n, answers, kCaseKeepStatus, true);
}

// The fault of a damaged input, said: the cases before it stay written.
void say_fault(const SeqReader& in) {
  if (in.fault == kSeqBadCaseLine) tab_say(kPanelImportNoPlus, {file_name(in.path), in.fault_line});
  else tab_say(kPanelImportCutCase, {file_name(in.path), in.fault_line});
}

bool open_input(const ImportChoice& c, SeqReader& in, int count) {
  std::string path = input_path(c.file);
  if (path.empty() || !seq_open(in, path)) {
    // seq_open's fault tells a file with an unusable question list from one that could not be
    // opened.
    if (in.fault == kSeqNoList) tab_say(kPanelImportBadList, {file_name(path), in.list_text});
    else tab_say(kPanelImportNoFile, {c.file});
    return false;
  }
  if (in.questions.back() > count) {
    tab_say(kPanelImportBadList, {file_name(path), in.list_text});
    return false;
  }
  return true;
}

// The questions of the questionnaire in order.
std::vector<int> questions_in_order(int count) {
  std::vector<int> out;
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  // A question whose index entry is 0 is left out.
  for (int q = 1; q <= count; ++q)
    if (q < static_cast<int>(lq.qindex.size()) && lq.qindex[static_cast<size_t>(q)] != 0) out.push_back(q);
  return out;
}

void place(Run& run, long n, std::vector<std::string>& answers) {
  // Checked before the casts below, which would change a number too large for 32 bits. Such a case
  // is passed over without a message.
  if (n <= 0 || n > INT32_MAX) return;
  if (run.c.mode == 1) place_new(run, static_cast<int32_t>(n), answers, kCaseComplete);
  else place_update(run, static_cast<int32_t>(n), answers);
}

// Format 3: each case the definition file's lines, its fields the
// answers of the listed questions in turn (a question listed again takes
// its next pass), or without a list of the questions in order through
// their loops; the case number from its field or counted.
bool import_defined(Run& run, std::istream& in, const std::vector<int>& listed, const ImportWalk* walk) {
  const ImportChoice& c = run.c;
  std::string def_path = input_path(c.definition);
  Definition d;
  int fault = 0;
  if (def_path.empty() || !definition_read(def_path, run.count, d, fault)) {
    // definition_read leaves fault at 0 when the file did not open; any other value is the line of
    // the field that was one too many.
    if (fault == 0) tab_say(kPanelImportNoDefinition, {c.definition});
    else tab_say(kPanelImportTooManyFields, {file_name(def_path), static_cast<long>(fault), static_cast<long>(run.count)});
    return false;
  }
  std::vector<std::string> values, answers;
  long lines = 0;
  for (long k = 0;; ++k) {
    int got = defined_case(in, d, values);
    if (got == 0) break;
    if (got < 0) {
      // Names the first line of the cut case: after two whole cases of 3 lines, lines is 6 and the
      // message says 7.
      tab_say(kPanelImportCutCase, {file_name(run.in.path), lines + 1});
      break;
    }
    lines += d.lines;
    // Emptied for each case, so that nothing carries over from the one before. Slots are indexed
    // by question number, hence the one extra.
    answers.assign(static_cast<size_t>(run.count) + 1, std::string());
    // The case number's field is taken out before the values are dealt to the questions, or the
    // later values would all shift by one. case_field counts from 1, so 0 takes none out.
    std::vector<std::string> taken;
    for (size_t f = 0; f < values.size(); ++f)
      if (static_cast<int>(f) + 1 != c.case_field || c.keep_case_field) taken.push_back(values[f]);
    size_t next = 0;
    if (walk) {
      import_walk(*walk, [&](int q, const std::vector<int>& path) {
        // Stops the walk when the values run out; the questions not reached stay empty.
        if (next >= taken.size()) return false;
        import_add(answers, q, import_walk_answer(q, taken[next++], c.replace, path), import_level(path));
        return true;
      });
    } else {
      // Counts how often each question has come up in the list. With the list 5, 6, 5 the first
      // value for 5 is added at level 0 and the second at level 1.
      std::vector<int> passes(static_cast<size_t>(run.count) + 1, 0);
      for (; next < taken.size() && next < listed.size(); ++next) {
        int q = listed[next];
        import_add(answers, q, import_answer(q, taken[next], c.replace), passes[static_cast<size_t>(q)]++ > 0 ? 1 : 0);
      }
    }
    // With a case field, first is added to the number read: "0012" and 100 give 112. Without one,
    // first is the number of the first case: 50 gives 50, 51 and so on, and 0 counts from 1.
    long n = c.case_field > 0 && c.case_field <= static_cast<int>(values.size())
                 ? std::atol(values[static_cast<size_t>(c.case_field - 1)].c_str()) + c.first
                 : std::max(1L, c.first) + k;
    // A number of 0 or less, as from an empty field with first 0, ends the whole import; the cases
    // before it stay written.
    if (n <= 0) break;
    place(run, n, answers);
  }
  return true;
}

// Format 2: the cards of a case joined (each further card from the column
// after its card number), its answers in fixed columns after the case and
// card numbers, or delimited fields (the case number the first when the
// case has a column).
bool import_cards(Run& run, std::istream& in) {
  const ImportChoice& c = run.c;
  ImportWalk walk = import_walk_of(questions_in_order(run.count));
  // Offset of the first answer column, after whichever of case number and card number ends later.
  // Case column 1, width 4 and card column 5 give 5, so the answers begin in column 6.
  size_t start = static_cast<size_t>(std::max({0, c.case_column + c.case_width - 1, c.card_column}));
  auto case_of = [&](const std::string& line) {
    if (c.case_column <= 0) return std::string();
    size_t from = static_cast<size_t>(c.case_column - 1);
    return from < line.size() ? line.substr(from, static_cast<size_t>(c.case_width)) : std::string();
  };
  // Without a card column, or on a line too short for it, the card counts as '1' and so begins a
  // new case.
  auto card_char = [&](const std::string& line) {
    size_t at = static_cast<size_t>(std::max(1, c.card_column) - 1);
    return c.card_column > 0 && at < line.size() ? line[at] : '1';
  };
  // pending holds the first card of the next case. With a varying number of cards, the end of a
  // case shows only when the card after it has been read, and have says that this card is waiting.
  std::string line, pending;
  bool have = false;
  long number = 0, line_no = 0;
  std::vector<std::string> answers;
  for (long k = 0;; ++k) {
    if (!have && !std::getline(in, pending)) break;
    have = false;
    ++line_no;
    if (!pending.empty() && pending.back() == '\r') pending.pop_back();
    std::string text = pending;
    std::string key = case_of(text);
    // The min keeps substr from throwing on a card shorter than the card column; such a card adds
    // nothing.
    auto more = [&](const std::string& card) { text += card.substr(std::min(card.size(), static_cast<size_t>(std::max(0, c.card_column)))); };
    // More than 1 card means a fixed number per case, and a file that ends early leaves the last
    // case with the cards it has. With 1 the number varies, and with 0 each line is a case of its
    // own.
    if (c.cards > 1) {
      for (int m = 1; m < c.cards && std::getline(in, line); ++m, ++line_no) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        more(line);
      }
    } else if (c.cards == 1) {
      // Cards of the same case follow while their case number is the same
      // and their card number is not 1.
      while (std::getline(in, line)) {
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Case numbers are compared as text, so " 7" and "07" are different cases.
        if (case_of(line) != key || card_char(line) == '1') {
          pending = line;
          have = true;
          // The line belongs to the next case and is counted again when that case begins.
          --line_no;
          break;
        }
        more(line);
      }
    }
    answers.assign(static_cast<size_t>(run.count) + 1, std::string());
    std::vector<std::string> fields;
    if (c.delimited) {
      bool unclosed = false;
      fields = delimited_fields(text, unclosed);
      // The case is dropped, but k still moves on, so counted case numbers leave a gap for it.
      if (unclosed) {
        tab_say(kPanelImportUnclosed, {file_name(run.in.path), line_no});
        continue;
      }
      // In delimited input the value of case_column does not matter beyond being other than 0: the
      // number is then the first field, and it must go before the rest are dealt out.
      if (c.case_column != 0 && !fields.empty()) key = fields.front(), fields.erase(fields.begin());
    }
    // at is the place in fixed columns and next the place in the fields; one of them is used,
    // depending on the form.
    size_t at = start, next = 0;
    import_walk(walk, [&](int q, const std::vector<int>& path) {
      std::string t;
      if (c.delimited) {
        if (next >= fields.size()) return false;
        t = fields[next++];
      } else {
        // The full width is stepped over even if the question is a loop counter and its text is
        // not used; otherwise the questions after it would read the wrong columns.
        size_t w = static_cast<size_t>(import_width(q));
        if (at >= text.size()) return false;
        t = text.substr(at, w);
        at += w;
      }
      import_add(answers, q, import_walk_answer(q, t, c.replace, path), import_level(path));
      return true;
    });
    // first is added to a number read from the card, but is the starting number when cases are
    // counted.
    number = c.case_column > 0 ? std::atol(key.c_str()) + c.first : std::max(1L, c.first) + k;
    if (number <= 0) break;
    place(run, number, answers);
  }
  return true;
}

}  // namespace

int import_mode_of(const std::string& word) { return word.empty() ? 0 : msg_choice_index(word, kMsgModes); }
int import_format_of(const std::string& word) { return word.empty() ? 0 : msg_choice_index(word, kMsgFormats); }

// Formats 2 and 3: the input read as lines of any length.
bool import_other(const ImportChoice& c, ImportResult& r) {
  int count = loaded_questionnaire().ques - 2;
  // Not opened as a sequential file: it just carries the path and questions that the placing
  // functions read from run.in.
  SeqReader info;
  info.path = input_path(c.file);
  std::ifstream in(info.path, std::ios::binary);
  if (info.path.empty() || !in) {
    tab_say(kPanelImportNoFile, {c.file});
    return false;
  }
  std::vector<int> listed;
  if (c.format == 3) {
    if (c.questions.find_first_not_of(' ') == std::string::npos) listed = questions_in_order(count);
    else if (!seq_list_parse(c.questions, listed) || listed.empty() || listed.back() > count) {
      tab_say(kPanelImportBadList, {file_name(info.path), c.questions});
      return false;
    }
  }
  // Sorted and without repeats, for place_new and the heading of the kept file. listed itself
  // keeps its order and repeats, which import_defined needs to match values to passes.
  info.questions = c.format == 3 ? listed : questions_in_order(count);
  std::sort(info.questions.begin(), info.questions.end());
  info.questions.erase(std::unique(info.questions.begin(), info.questions.end()), info.questions.end());
  QdtHandle& h = qdt_state().job_files[0];
  qdt_reread_header(h);
  EngineScope engine;
  Run run{c, r, h, info, count, nullptr, {}};
  // Declared out here because import_defined gets a pointer to it. It is used when no question
  // list was given.
  ImportWalk walk;
  bool walked = c.questions.find_first_not_of(' ') == std::string::npos;
  if (c.format == 3 && walked) walk = import_walk_of(listed);
  bool ok = c.format == 3 ? import_defined(run, in, listed, walked ? &walk : nullptr) : import_cards(run, in);
  if (!ok) return false;
  // The kept file is committed once all cases are placed; if that fails it is reported, but the
  // cases already written stay.
  if (run.kept && !run.kept->commit()) tab_say(kPanelExportCannotWrite, {file_name(r.kept_path), install_open_reason(run.kept->error)});
  tab_say(kPanelImportDone, {r.written, r.kept_aside, file_name(info.path)});
  return true;
}

bool import_run(const ImportChoice& c, ImportResult& r) {
  r = ImportResult{};
  if (c.format != 1) return import_other(c, r);
  int count = loaded_questionnaire().ques - 2;
  SeqReader in;
  if (!open_input(c, in, count)) return false;
  // Without the key question in the input's own list, its cases would have no key to look up.
  if (c.mode == 3 && (c.key < 1 || c.key > count ||
                      std::find(in.questions.begin(), in.questions.end(), c.key) == in.questions.end())) {
    tab_say(kPanelImportNoKey, {static_cast<long>(c.key), file_name(in.path)});
    return false;
  }
  QdtHandle& h = qdt_state().job_files[0];
  qdt_reread_header(h);
  EngineScope engine;
  Run run{c, r, h, in, count, nullptr, {}};
  // Built once, before the first write, and not renewed afterwards: lookups go by the keys as they
  // stood when the import began.
  if (c.mode == 3) build_keys(run);
  std::vector<std::string> answers;
  for (long read = 0;; ++read) {
    int got = qdt_scan_cases(in, 0, 0, count, answers);
    if (got == kSeqEnd) break;
    if (got == kSeqDamaged) {
      say_fault(in);
      break;
    }
    // Added as long and checked before the cast to 32 bits; a number outside the range ends the
    // import.
    long n = in.case_number + c.first;
    if (n <= 0 || n > INT32_MAX) break;
    // A max_case of 0 sets no limit. Above the limit the user is asked: yes skips this case and
    // goes on, no ends the import.
    if (h.max_case && n > static_cast<long>(h.max_case)) {
      if (!tab_ask(kPanelImportOutOfRange, {n, static_cast<long>(h.max_case)}, true)) break;
      continue;
    }
    // The first value of the case's line is its status; a line without values counts as complete.
    // Modes 2 and 3 do not use it and keep the stored status.
    int status = in.values.empty() ? kCaseComplete : static_cast<int>(in.values[0]);
    if (c.mode == 1) place_new(run, static_cast<int32_t>(n), answers, status);
    else if (c.mode == 2) place_update(run, static_cast<int32_t>(n), answers);
    else place_by_key(run, answers);
    if ((read + 1) % 100 == 0) tab_progress(kPanelImportProgress, {n});
  }
  tab_progress_end();
  if (run.kept && !run.kept->commit()) tab_say(kPanelExportCannotWrite, {file_name(r.kept_path), install_open_reason(run.kept->error)});
  tab_say(kPanelImportDone, {r.written, r.kept_aside, file_name(in.path)});
  return true;
}

namespace {

bool yes(const std::string& v) { return !v.empty() && (v[0] == 'Y' || v[0] == 'y'); }

// The fields of the card and definition dialogs (after the input file).
void take_other_fields(ImportChoice& c, const std::vector<std::string>& v) {
  // A missing field, or one that is not a number, reads as 0.
  auto number = [&](size_t i) { return i < v.size() ? std::atol(v[i].c_str()) : 0L; };
  if (c.format == 2) {
    c.first = number(1);
    // A negative count becomes 0, and the case width is at least 1, so the later column sums hold.
    c.cards = static_cast<int>(std::max(0L, number(2)));
    c.case_column = static_cast<int>(number(3));
    c.case_width = static_cast<int>(std::max(1L, number(4)));
    c.card_column = static_cast<int>(number(5));
    c.delimited = yes(v[6]);
    // The update dialog has no replace field and v is one shorter, so the mode must be tested
    // before v[7] is read; the definition dialog does the same with v[6].
    c.replace = c.mode == 1 && yes(v[7]);
    return;
  }
  c.definition = v[1];
  c.definition.erase(c.definition.find_last_not_of(' ') + 1);
  c.definition.erase(0, c.definition.find_first_not_of(' '));
  c.questions = v[2];
  c.case_field = static_cast<int>(number(3));
  c.keep_case_field = yes(v[4]);
  c.first = number(5);
  c.replace = c.mode == 1 && yes(v[6]);
}

}  // namespace

// Reads the mode and format words, asks for the rest in a dialog and runs the import. Returns 0
// when it ran, even if single cases were refused, and -1 when it could not start or was cancelled.
int IMPORT(ModuleCall& call) {
  ImportChoice c;
  std::string mode_word = vec_take(arg_next_word(call.argument));
  c.mode = import_mode_of(mode_word);
  if (c.mode == 0) {
    tab_say(kPanelImportNoMode, {mode_word});
    return -1;
  }
  // The key mode takes no format word; for the others a missing word means format 1.
  if (c.mode != 3) {
    std::string format_word = vec_take(arg_next_word(call.argument));
    c.format = format_word.empty() ? 1 : import_format_of(format_word);
    if (c.format == 0) {
      tab_say(kPanelImportNoFormat, {format_word});
      return -1;
    }
  }
  // Loaded ahead of the dialog because import_run takes its question count from the loaded
  // questionnaire.
  if (!questionnaire_load_checked(kLoadCheck).empty()) {
    tab_say(kPanelExportNoQuestionnaire, {job_state().job_name});
    return -1;
  }
  std::vector<std::string> v;
  bool ok = false;
  for (;;) {
    if (c.format == 2) {
      // The order of these defaults is the order in which take_other_fields reads them by index,
      // so both must change together.
      v = {"", "0", "0", "0", "0", "0", "N", "N"};
      if (c.mode == 2) v.pop_back();
      ok = tab_dialog(c.mode == 1 ? kPanelImportCardsDialog : kPanelImportCardsUpdateDialog, v);
    } else if (c.format == 3) {
      v = {"", "", "", "0", "N", "0", "N"};
      if (c.mode == 2) v.pop_back();
      ok = tab_dialog(c.mode == 1 ? kPanelImportDefinedDialog : kPanelImportDefinedUpdateDialog, v);
    } else if (c.mode == 1) v = {"", "0", "N", ""}, ok = tab_dialog(kPanelImportDialog, v);
    else if (c.mode == 2) v = {"", "0"}, ok = tab_dialog(kPanelImportUpdateDialog, v);
    else v = {"", "0", "", "N"}, ok = tab_dialog(kPanelImportKeyDialog, v);
    if (!ok) return -1;
    c.file = v[0];
    c.file.erase(c.file.find_last_not_of(' ') + 1);
    c.file.erase(0, c.file.find_first_not_of(' '));
    std::string path = input_path(c.file);
    // Leaves the loop once the file can be read; until then the dialog comes back with its
    // defaults restored.
    if (!c.file.empty() && !path.empty() && access(path.c_str(), R_OK) == 0) break;
    tab_say(kPanelImportNoFile, {c.file});
    // Without a screen, or with a dialog hook set, a bad file name ends the import at once instead
    // of asking again.
    if (!ui_screen() || tab_hooks().dialog) return -1;
  }
  if (c.format != 1) {
    take_other_fields(c, v);
    ImportResult r;
    return import_run(c, r) ? 0 : -1;
  }
  // Format 1 only from here: v[1] is the number added to each case number, and the meaning of v[2]
  // and v[3] depends on the mode.
  c.first = std::atol(v[1].c_str());
  if (c.mode == 1) {
    c.replace = !v[2].empty() && (v[2][0] == 'Y' || v[2][0] == 'y');
    c.kept_name = v[3];
    c.kept_name.erase(c.kept_name.find_last_not_of(' ') + 1);
    c.kept_name.erase(0, c.kept_name.find_first_not_of(' '));
  }
  if (c.mode == 3) {
    c.key = std::atoi(v[2].c_str());
    c.every = !v[3].empty() && (v[3][0] == 'Y' || v[3][0] == 'y');
  }
  ImportResult r;
  return import_run(c, r) ? 0 : -1;
}

}  // namespace zq
