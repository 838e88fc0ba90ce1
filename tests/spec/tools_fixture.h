// Tests of the questionnaire tools: a copy of the demo installation with the
// demo job current, its specification compiled (the demo's or lines of the
// test's own), and outputs compared with golden files under
// tests/golden/spec/ (ZQ_GOLDEN_UPDATE=1 writes them afresh).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/spec/compile_fixture.h"
#include "tests/support/golden_text.h"

namespace zq::test {

inline std::string tools_golden_path(const std::string& name) {
  return std::string(ZQ_SOURCE_DIR) + "/tests/golden/spec/" + name;
}

// The text against its golden file (written instead when updating).
inline void expect_tools_golden(const std::string& name, const std::string& text) {
  expect_golden_text(tools_golden_path(name), text);
}

class ToolsJob : public Compile {
 protected:
  std::string demo_spec() const { return read_file(std::string(ZQ_SOURCE_DIR) + "/data/demo/DEMO.SPC"); }
  // The demo specification compiled.
  void compile_demo() {
    write_file(spc_path(), demo_spec());
    open_job_files();
    ASSERT_EQ(valques_compile(kListNone), 0) << testing::PrintToString(shown);
    job_files_close();
  }
  // Lines of the test's own compiled.
  void compile_lines(const std::vector<std::string>& lines) {
    ASSERT_EQ(compile(lines), 0) << testing::PrintToString(shown);
  }
};

}  // namespace zq::test
