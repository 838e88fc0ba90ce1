// Compiling filters into steps and keeping them by text.
#include "casedata/filter/program.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "runtime/core/rtconfig.h"
#include "runtime/platform/dates.h"

namespace zq::filter_detail {

// ---- What the walker hands over ----

int Builder::leaf(LeafKind kind, int index) {
  nodes.push_back({Op::Leaf, kind, index, {}});
  return static_cast<int>(nodes.size()) - 1;
}

int Builder::join(Op op, const std::vector<int>& kids) {
  if (kids.size() == 1) return kids.front();
  nodes.push_back({op, LeafKind::Always, 0, kids});
  return static_cast<int>(nodes.size()) - 1;
}

int Builder::negate(int n) {
  nodes.push_back({Op::Not, LeafKind::Always, 0, {n}});
  return static_cast<int>(nodes.size()) - 1;
}

int Builder::value(Value&& v) {
  out.values.push_back(std::move(v));
  return leaf(LeafKind::Value, static_cast<int>(out.values.size()) - 1);
}

int Builder::term(char type, int qn, int first, int root) {
  out.terms.push_back({type, qn, first, static_cast<int>(out.values.size()) - first, -1});
  term_roots.push_back(root);
  return leaf(LeafKind::Term, static_cast<int>(out.terms.size()) - 1);
}

int Builder::matched(int level, int root, std::vector<int> questions) {
  // The walker refuses a matched part this deep when it comes to evaluate
  // it, and says why: such a filter stays with the walker.
  if (level >= kMatchLevels) refused = true;
  out.matched.push_back({level, -1, std::move(questions)});
  matched_roots.push_back(root);
  return leaf(LeafKind::Matched, static_cast<int>(out.matched.size()) - 1);
}

namespace {

// ---- Steps from the tree ----

// Targets are kHolds, kFails or a label, resolved to a step once its step
// is known (a label is placed before the step it names).
class StepWriter {
 public:
  StepWriter(const Builder& b, std::vector<Step>& steps) : b_(b), steps_(steps) {}

  // The list of steps of a tree, put after those already written; its first.
  int write(int root) {
    size_t first = steps_.size();
    labels_.clear();
    emit(root, kHolds, kFails);
    for (size_t i = first; i < steps_.size(); ++i) {
      Step& s = steps_[i];
      if (s.on_true >= 0) s.on_true = labels_[static_cast<size_t>(s.on_true)];
      if (s.on_false >= 0) s.on_false = labels_[static_cast<size_t>(s.on_false)];
    }
    return static_cast<int>(first);
  }

 private:
  int label() {
    labels_.push_back(-1);
    return static_cast<int>(labels_.size()) - 1;
  }
  void place(int l) { labels_[static_cast<size_t>(l)] = static_cast<int>(steps_.size()); }

  // The steps of node n, going on to yes when it holds and to no when not:
  // the parts of an OR go on to the next part when one does not hold, those
  // of an AND when one does.
  void emit(int n, int yes, int no) {
    const Builder::Node& node = b_.nodes[static_cast<size_t>(n)];
    switch (node.op) {
      case Builder::Op::Leaf: steps_.push_back({node.kind, node.index, yes, no}); return;
      case Builder::Op::Not: emit(node.kids.front(), no, yes); return;
      case Builder::Op::Or:
      case Builder::Op::And: break;
    }
    bool is_or = node.op == Builder::Op::Or;
    for (size_t i = 0; i + 1 < node.kids.size(); ++i) {
      int next = label();
      emit(node.kids[i], is_or ? yes : next, is_or ? next : no);
      place(next);
    }
    emit(node.kids.back(), yes, no);
  }

  const Builder& b_;
  std::vector<Step>& steps_;
  std::vector<int> labels_;
};

// text is the kept copy that the form's texts point into.
void compile(std::string_view text, const FilterOps& ops, CompiledFilter& f) {
  f.text = text;
  f.date_format = rt_config().date_format;
  f.century = installation_century();
  if (text.empty()) {
    f.form = FilterForm::Empty;
    return;
  }
  if (text[0] == ops.ranks) {
    f.form = FilterForm::Ranks;
    return;
  }
  Builder b(f);
  Walker w(text, ops, true);
  w.build = &b;
  bool ignored = false;
  if (!w.run(ignored) || b.refused || b.node < 0) {
    f = CompiledFilter{};  // the walker evaluates it and says why it cannot
    f.text = text;
    return;
  }
  StepWriter steps(b, f.steps);
  steps.write(b.node);
  for (TermCode& t : f.terms) {
    if (t.type == 'U') continue;
    t.steps = steps.write(b.term_roots[static_cast<size_t>(&t - f.terms.data())]);
    bool each_number = t.type == 0 || t.type == 'D' || t.type == 'd' || t.type == 'T';
    for (size_t k = static_cast<size_t>(t.steps); each_number && k < f.steps.size(); ++k) {
      Value& v = f.values[static_cast<size_t>(f.steps[k].index)];
      if (f.steps[k].kind != LeafKind::Value || v.kind != ValueKind::Number) continue;
      f.steps[k].kind = v.spec.real ? LeafKind::Number : LeafKind::Range;
      value_range(v);
    }
  }
  for (size_t i = 0; i < f.matched.size(); ++i) f.matched[i].steps = steps.write(b.matched_roots[i]);
  f.facility_from = w.facility_from;
  f.facility_to = w.facility_to;
  f.form = FilterForm::Steps;
}

// ---- The kept forms ----

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Beyond this many texts the kept forms are dropped and made again as they
// are used (texts made up at run time, such as a record editor's, would
// otherwise grow the table for ever).
constexpr size_t kKeptForms = 4096;
// The forms last found by where their callers keep the text: a caller's
// text (a questionnaire's condition) stays where it is, so that the next
// evaluation finds its form there without hashing the text; the text is
// compared all the same.
constexpr size_t kRecent = 64;

struct Recent {
  const char* at = nullptr;
  const CompiledFilter* form = nullptr;
};

struct ProgramState {
  std::unordered_map<std::string, std::unique_ptr<CompiledFilter>, TextHash, std::equal_to<>> forms;
  std::array<Recent, kRecent> recent;
  int running = 0;  // evaluations in progress: the table is not dropped under them
};
ProgramState g_programs;

// A form with dates is made again when the date order or the century
// changed since.
bool current(const CompiledFilter& f) {
  return !f.dates || (f.date_format == rt_config().date_format && f.century == installation_century());
}

Recent& recent_of(std::string_view text) {
  auto at = reinterpret_cast<uintptr_t>(text.data());
  return g_programs.recent[((at >> 3) ^ (at >> 12) ^ text.size()) % kRecent];
}

}  // namespace

const CompiledFilter& compiled_filter(std::string_view text, const FilterOps& ops) {
  Recent& r = recent_of(text);
  if (r.at == text.data() && r.form->text == text && current(*r.form)) return *r.form;
  auto& forms = g_programs.forms;
  auto it = forms.find(text);
  if (it == forms.end() || !current(*it->second)) {
    if (it == forms.end()) {
      if (forms.size() >= kKeptForms && g_programs.running == 0) compiled_filters_clear();
      it = forms.emplace(std::string(text), std::make_unique<CompiledFilter>()).first;
    }
    *it->second = CompiledFilter{};
    compile(it->first, ops, *it->second);
  }
  r = {text.data(), it->second.get()};
  return *it->second;
}

void compiled_filters_clear() {
  g_programs.forms.clear();
  g_programs.recent.fill({});
}

void compiled_run(const CompiledFilter& f, Walker& w, bool& value) {
  switch (f.form) {
    case FilterForm::Empty: value = true; return;
    case FilterForm::Ranks: value = rank_unique_check(f.text.substr(1), w.ops.to) == 1; return;
    case FilterForm::Steps: break;
    case FilterForm::Walker: value = false; return;
  }
  ++g_programs.running;
  struct Done {
    ~Done() { --g_programs.running; }
  } done;
  w.facility_from = f.facility_from;
  w.facility_to = f.facility_to;
  value = steps_hold(f, 0, w);
}

}  // namespace zq::filter_detail
