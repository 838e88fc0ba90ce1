// A benchmark's questionnaire compiled as the job DEMO of its copy of the
// demo installation (bench/demo_installation.h), before it writes its cases.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "spec/compiler/valques.h"

namespace zq::bench {

// The text written as DEMO.SPC in dir and compiled; the case data file the
// compilation made is removed again, so that the benchmark starts its own.
// False, with the reason in why, when the file cannot be written or the
// questionnaire does not compile.
inline bool compile_demo_questionnaire(const std::string& dir, const std::string& text, std::string& why) {
  std::FILE* f = std::fopen((dir + "DEMO.SPC").c_str(), "w");
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
    why = "cannot write " + dir + "DEMO.SPC";
    return false;
  }
  job_file_open(kKindQDT, 0, 1, "DEMO");
  job_file_open(kKindVQ, 0, 1, "DEMO");
  job_state().open_mask = static_cast<uint16_t>(kFileQDT | kFileVQ);
  bool compiled = valques_compile(kListNone) == 0;
  job_files_close();
  std::filesystem::remove(dir + "DEMO.QDT");
  if (!compiled) why = "the questionnaire did not compile";
  return compiled;
}

}  // namespace zq::bench
