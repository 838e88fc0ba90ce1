// Tests of the questionnaire specification: a copy of the demo installation
// with its settings loaded and the demo job current, and compiled
// questionnaires written by hand from a short description (for the readers'
// tests, independent of the compiler).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/bytes.h"
#include "shell/core/jobs.h"
#include "spec/compiler/image.h"
#include "spec/questionnaire/vqformat.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/temp_dir.h"

namespace zq::test {

// One question of a hand-made compiled questionnaire.
struct HandQuestion {
  int qn = 0;
  std::string label = {};
  std::string letters = {};
  int t4 = 0;
  std::vector<std::string> texts = {};
  int first_code = 1;
  // Consecutive codes from first_code: each its text, or its whole entry
  // ("fields|text") when it holds a '|'.
  std::vector<std::string> codes = {};
  bool open_list = false;                      // the codes are an open list
  std::vector<std::pair<int, uint16_t>> attributes = {};
  std::vector<std::string> groups = {};             // group strings
  std::vector<std::string> variables = {};          // variable texts (summary tabs)
};

struct HandQuestionnaire {
  int length = 80;
  int width = 3;
  std::vector<HandQuestion> questions;
  uint16_t max_qnum = 1000 + kMaxQnumBias;
  uint16_t first_cached = 2;
  char letter = ' ';
};

inline std::string padded(std::string s, size_t n) {
  s.resize(std::max(s.size(), n), ' ');
  return s;
}

// The question line of a hand-made question (number width 3).
inline std::string hand_question_line(const HandQuestion& q) {
  std::string line = "Q" + padded(std::to_string(q.qn), 3) + q.letters;
  return padded(line, 21) + q.label;
}

// The compiled questionnaire of a description, in memory.
inline VqImage hand_compile(const HandQuestionnaire& d) {
  VqImage img;
  img.length = d.length;
  int L = d.length;
  uint32_t r = 2;
  int highest = 0;
  for (const HandQuestion& q : d.questions) highest = std::max(highest, q.qn);
  int ques = highest + 2;
  std::vector<uint16_t> qindex(static_cast<size_t>(ques + 1)), t2(qindex), t3(qindex), t4(qindex), t5(qindex);
  std::vector<std::string> summaries(static_cast<size_t>(ques));
  std::vector<std::string> groups;
  int most_items = 0;
  for (const HandQuestion& q : d.questions) {
    std::string items;
    uint32_t line_record = r;
    img.put(r++, hand_question_line(q));
    for (const std::string& t : q.texts) img.put(r++, "/" + t);
    qitem_append(items, {'Q', static_cast<uint16_t>(q.qn), static_cast<uint16_t>(line_record),
                         static_cast<uint16_t>(q.texts.size())});
    if (q.open_list) {
      qitem_append(items, {'C', static_cast<uint16_t>(q.first_code), static_cast<uint16_t>(r), kOpenList});
      img.put(r++, "");
    }
    // Code blocks: entries packed while they fit.
    std::string rec;
    int block_first = 0, in_block = 0;
    auto close_block = [&] {
      if (in_block == 0) return;
      img.put(r, rec);
      qitem_append(items, {'C', static_cast<uint16_t>(block_first), static_cast<uint16_t>(r),
                           static_cast<uint16_t>(in_block - 1)});
      ++r;
      rec.clear();
      in_block = 0;
    };
    for (size_t k = 0; k < q.codes.size() && !q.open_list; ++k) {
      const std::string& c = q.codes[k];
      std::string entry = (c.find('|') == std::string::npos ? "|" + c : c) + std::string(1, '\0');
      if (in_block > 0 && rec.size() + entry.size() >= static_cast<size_t>(L)) close_block();
      if (in_block == 0) block_first = q.first_code + static_cast<int>(k);
      rec += entry;
      ++in_block;
    }
    close_block();
    for (const auto& [code, bits] : q.attributes)
      qitem_append(items, {'F', static_cast<uint16_t>(code), bits, 0});
    items += ' ';
    most_items = std::max(most_items, static_cast<int>(items.size() / kItemBytes));
    qindex[static_cast<size_t>(q.qn)] = static_cast<uint16_t>(r);
    for (size_t at = 0; at < items.size(); at += static_cast<size_t>(L)) img.put(r++, items.substr(at, L));
    t2[static_cast<size_t>(q.qn)] = static_cast<uint16_t>(q.codes.empty() ? 0 : q.first_code + q.codes.size() - 1);
    t3[static_cast<size_t>(q.qn)] = mark_mask_of(q.letters);
    t4[static_cast<size_t>(q.qn)] = static_cast<uint16_t>(q.t4);
    t5[static_cast<size_t>(q.qn)] = static_cast<uint16_t>(q.groups.size());
    for (const std::string& g : q.groups) groups.push_back(g);
    std::string summary = "#" + std::to_string(q.qn) + "\xB3" + q.label + "(" +
                          std::to_string(t2[static_cast<size_t>(q.qn)]) + ")" + q.letters;
    for (const std::string& v : q.variables) summary += "\t" + v;
    summaries[static_cast<size_t>(q.qn)] = summary;
  }
  // The end question.
  uint32_t bar = r;
  img.put(r++, std::string("|") + '\0');
  std::string end;
  qitem_append(end, {'E', static_cast<uint16_t>(highest + 1), static_cast<uint16_t>(bar), 0});
  qitem_append(end, {'C', 0, static_cast<uint16_t>(bar), 0});
  end += ' ';
  qindex[static_cast<size_t>(highest + 1)] = static_cast<uint16_t>(r);
  img.put(r++, end);
  t2[static_cast<size_t>(highest + 1)] = static_cast<uint16_t>(1000);
  // T5 cumulative.
  uint16_t sum = 0;
  for (int n = 1; n <= ques; ++n) {
    uint16_t here = t5[static_cast<size_t>(n)];
    t5[static_cast<size_t>(n)] = sum;
    sum = static_cast<uint16_t>(sum + here);
  }
  VqHeader h;
  h.tables_start = static_cast<uint16_t>(r);
  VqStreamWriter s(img, r);
  for (auto* t : {&qindex, &t2, &t3, &t4, &t5})
    for (int n = 1; n <= ques; ++n) s.word((*t)[static_cast<size_t>(n)]);
  for (const std::string& g : groups) s.bytes(g + std::string(1, '\0'));
  for (int n = 1; n <= ques - 1; ++n) s.bytes(summaries[static_cast<size_t>(n)] + std::string(1, '\0'));
  r = s.finish();
  h.directives_start = static_cast<uint16_t>(r);
  img.put(r++, "E");
  h.ques = static_cast<uint16_t>(ques);
  h.index = static_cast<uint16_t>(most_items + 1);
  h.record_length = static_cast<uint16_t>(L);
  h.gspecs = static_cast<uint16_t>(groups.size() + 1);
  h.width = static_cast<uint16_t>(d.width);
  h.max_qnum = d.max_qnum;
  h.first_cached = d.first_cached;
  h.letter = d.letter;
  img.put(1, vq_header_record(h, L));
  return img;
}

// The demo installation with the demo job current.
class SpecJob : public ShellInstall {
 protected:
  void SetUp() override {
    ShellInstall::SetUp();
    load_install();
    job_kinds_derive();
  }
  // The compiled questionnaire file of the demo job (with a version letter).
  std::string vq_path(char letter = ' ') const {
    std::string name = "DEMO.VQ";
    if (letter != ' ') name += letter;
    return dir.path() + name;
  }
  void write_vq(const VqImage& img, char letter = ' ') { write_file(vq_path(letter), img.bytes()); }
  // Opens job file kind 7 as the module prerequisites do.
  void open_vq() { ASSERT_EQ(job_file_open(kKindVQ, 0, 0, "DEMO"), 1); }
};

}  // namespace zq::test
