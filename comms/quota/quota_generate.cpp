// QUOTA GENERATE: a table of interview cells made from questions of the
// compiled questionnaire, one cell for every combination of one code of
// each question chosen. Each cell is offered in the cell form first; the
// cells accepted take the next cell numbers and are saved with the tables.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "casedata/filter/filter.h"
#include "comms/quota/quota_module.h"
#include "shell/core/forms.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"

namespace zq {

namespace {

constexpr size_t kMostQuestions = 10, kListedText = 30;
// The marks that keep a question out of the list (the mask's U and E).
constexpr uint16_t kNotOffered = 0x02 | 0x40;

std::string trimmed(std::string_view text) {
  std::string s(text);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

char and_char() {
  if (!filter_state().ops_loaded) filter_ops_load();
  return filter_state().ops.and_c;
}

// The questions cells can be made from, with their codes.
std::vector<QuotaQuestion> offered_questions() {
  std::vector<QuotaQuestion> out;
  const LoadedQuestionnaire& q = loaded_questionnaire();
  for (int qn = 1; qn < q.ques - 1; ++qn) {
    auto at = static_cast<size_t>(qn);
    if (at >= q.qindex.size() || q.qindex[at] == 0) continue;
    if (at < q.t3.size() && (q.t3[at] & kNotOffered)) continue;
    QuotaQuestion question;
    question.number = qn;
    for (const std::string& line : question_text_lines(qn))
      question.text += (question.text.empty() ? "" : " ") + trimmed(line);
    // A question without text lines is shown by its question line's text.
    const std::string& head = qrec_state().line;
    auto text_at = static_cast<size_t>(field_col_w(11, q.width));
    if (question.text.empty() && text_at < head.size()) question.text = trimmed(head.substr(text_at));
    question.codes = question_codes(qn);
    out.push_back(std::move(question));
  }
  return out;
}

// The questions the user names, from those offered; empty when cancelled.
std::vector<QuotaQuestion> chosen_questions(const std::vector<QuotaQuestion>& offered) {
  std::vector<std::string> lines;
  for (const QuotaQuestion& q : offered) lines.push_back(quota_question_line(q));
  int selected = 0;
  form(kPanelQuotaGenerateHead);
  int r = form_pick(lines, &selected, 0);
  // A question chosen in the list is the answer's first number.
  std::string first = r == 13 && selected >= 0 && static_cast<size_t>(selected) < offered.size()
                          ? std::to_string(offered[static_cast<size_t>(selected)].number)
                          : std::string();
  StrVar answer(vec_copy(first));
  if (form_window(kPanelQuotaGenerateAsk, {answer}) == kPanelCancelled) return {};
  std::vector<QuotaQuestion> out;
  for (int n : quota_question_numbers(answer.view()))
    for (const QuotaQuestion& q : offered)
      if (q.number == n) out.push_back(q);
  return out;
}

}  // namespace

std::string quota_question_line(const QuotaQuestion& q) {
  std::string text = q.text.substr(0, std::min(q.text.size(), kListedText));
  std::string number = std::to_string(q.number);
  return std::string(number.size() < 5 ? 5 - number.size() : 0, ' ') + number + "  " + trimmed(text);
}

std::vector<int> quota_question_numbers(std::string_view answer) {
  std::vector<int> out;
  size_t i = 0;
  while (i < answer.size() && out.size() < kMostQuestions) {
    if (!std::isdigit(static_cast<unsigned char>(answer[i]))) {
      ++i;
      continue;
    }
    long n = 0;
    for (; i < answer.size() && std::isdigit(static_cast<unsigned char>(answer[i])); ++i)
      n = std::min<long>(n * 10 + (answer[i] - '0'), 1'000'000);
    out.push_back(static_cast<int>(n));
  }
  return out;
}

uint16_t quota_free_table(const std::vector<QuotaEntry>& entries) {
  for (uint16_t t = 1; t <= 99; ++t)
    if (std::none_of(entries.begin(), entries.end(), [t](const QuotaEntry& e) { return e.cell.table == t; }))
      return t;
  return 0;
}

bool quota_next_combination(std::vector<size_t>& at, const std::vector<QuotaQuestion>& questions) {
  if (at.size() != questions.size()) {
    at.assign(questions.size(), 0);
    return !questions.empty() && std::none_of(questions.begin(), questions.end(),
                                              [](const QuotaQuestion& q) { return q.codes.empty(); });
  }
  // The last question varies fastest.
  for (size_t k = at.size(); k-- > 0;) {
    if (++at[k] < questions[k].codes.size()) return true;
    at[k] = 0;
  }
  return false;
}

QuotaEntry quota_combination_cell(const std::vector<QuotaQuestion>& questions, const std::vector<size_t>& at,
                                  uint16_t table) {
  QuotaEntry e;
  e.kind = kQuotaInterview;
  e.cell.table = table;
  for (size_t k = 0; k < questions.size(); ++k) {
    const QuestionCode& code = questions[k].codes[at[k]];
    if (k) {
      e.cell.condition += and_char();
      e.description += ' ';
    }
    e.cell.condition += std::to_string(questions[k].number) + "(" + std::to_string(code.code) + ")";
    e.description += trimmed(code.text);
  }
  return e;
}

int quota_generate(QuotaModuleState& s) {
  if (s.busy) {
    form_window(kPanelQuotaBusy);
    return 0;
  }
  quota_load(s);
  if (!quota_all_loaded(s)) return 0;
  uint16_t table = quota_free_table(s.entries);
  if (table == 0) return 0;
  if (!s.questionnaire) return 0;  // the reason has been shown
  std::vector<QuotaQuestion> offered = offered_questions();
  if (offered.empty()) {
    form_window(kPanelQuotaNoQuestions);
    return 0;
  }
  std::vector<QuotaQuestion> chosen = chosen_questions(offered);
  std::vector<QuotaEntry> loaded = s.entries;
  size_t room = quota_cell_room();
  std::vector<size_t> at;
  while (s.entries.size() < room && quota_next_combination(at, chosen)) {
    QuotaEntry e = quota_combination_cell(chosen, at, table);
    e.cell.number = quota_next_number(s.entries);
    if (quota_cell_form(kPanelQuotaCellNew, e, s, false)) s.entries.push_back(std::move(e));
  }
  if (s.entries.size() == loaded.size()) return 0;
  quota_entries_save(s);
  return quota_fullness_changed(loaded, s.entries, s.mode) ? 1 : 0;
}

}  // namespace zq
