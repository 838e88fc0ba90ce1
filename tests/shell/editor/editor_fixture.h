// Test fixture for the edit buffers and everything on them: the file
// fixture, station 5 without the network layer, the buffers, layouts and
// line cursor put back afterwards, and the layer's messages recorded and
// answered from a list instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "shell/core/settings.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edmessages.h"
#include "shell/editor/layout.h"
#include "shell/editor/linecursor.h"
#include "shell/input/linefields.h"
#include "tests/support/files_fixture.h"
#include "tests/support/run_process.h"

namespace zq::test {

struct ShownMessage {
  int msg = 0;
  std::vector<std::string> args;
};

class EditorTest : public FilesTest {
 protected:
  std::vector<ShownMessage> shown;
  std::deque<int> answers;   // -1 yes, 0 no; a question with none left is answered no

  void SetUp() override {
    FilesTest::SetUp();
    rt_config().station = 5;
    rt_config().network = false;
    settings_clear();
    edbuf_reset();
    layout_reset();
    line_fields_reset();
    line_cursor_state_reset();
    edit_messages_reset();
    self() = this;
    edit_messages_state().answer = [](int msg, const std::vector<EditMsgArg>& args) {
      return self()->on_message(msg, args);
    };
  }

  void TearDown() override {
    edbuf_reset();
    layout_reset();
    line_cursor_state_reset();
    line_fields_reset();
    edit_messages_reset();
    settings_clear();
    self() = nullptr;
    FilesTest::TearDown();
  }

  static EditorTest*& self() {
    static EditorTest* t = nullptr;
    return t;
  }

  int on_message(int msg, const std::vector<EditMsgArg>& args) {
    ShownMessage m{msg, {}};
    for (const EditMsgArg& a : args) m.args.push_back(a.is_text ? a.text : std::to_string(a.number));
    shown.push_back(m);
    if (answers.empty()) return 0;
    int a = answers.front();
    answers.pop_front();
    return a;
  }

  bool was_shown(int msg) const {
    for (const ShownMessage& m : shown)
      if (m.msg == msg) return true;
    return false;
  }

  // The lines of the current buffer from its first line, the end line left out.
  static std::vector<std::string> lines() {
    std::vector<std::string> out;
    EditBuffer* b = edbuf_current();
    if (!b) return out;
    edbuf_top();
    while (le_u16(b->rec, kLinkNext) != 0) {
      out.push_back(b->text);
      edbuf_line_next();
    }
    edbuf_top();
    return out;
  }

  static EditFileHeader header() { return edbuf_header(*edbuf_current()); }

  // The line records of the buffer from its first line (the end line included).
  static std::vector<uint32_t> chain() {
    std::vector<uint32_t> out;
    EditBuffer& b = *edbuf_current();
    uint32_t r = header().first_line;
    for (int n = 0; r != 0 && n < 1000; ++n) {
      out.push_back(r);
      edbuf_get(b, r);
      r = le_u16(b.rec, kLinkNext);
    }
    return out;
  }

  // The previous links agree with the next links along the whole chain.
  static bool links_agree() {
    EditBuffer& b = *edbuf_current();
    std::vector<uint32_t> c = chain();
    for (size_t k = 0; k < c.size(); ++k) {
      edbuf_get(b, c[k]);
      if (le_u16(b.rec, kLinkPrev) != (k ? c[k - 1] : 0)) return false;
    }
    return true;
  }

  // Builds a layout table from a source in the test directory and loads it.
  void load_layouts(const std::string& source) {
    write_file(path("layouts.txt"), source);
    ProcessResult r = run_program(std::string(ZQ_BUILD_DIR) + "/tools/zqspec", {"-o", path("ZQSPEC.BIN"), path("layouts.txt")});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    layout_state().path = path("ZQSPEC.BIN");
    spec_keywords_load();
  }
  void load_demo_layouts() {
    layout_state().path = std::string(ZQ_BUILD_DIR) + "/demo/ZQSPEC.BIN";
    spec_keywords_load();
  }
};

}  // namespace zq::test
