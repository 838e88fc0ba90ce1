// The text editor on the headless screen over a copy of the demo
// installation (its message file and layout table): a run types a script of
// key codes (characters, the physical cursor keys and the logical keys the
// map gives), and the file is read back from disk afterwards.
#pragma once

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "runtime/core/rtconfig.h"
#include "shell/editor/editor.h"
#include "tests/shell/shell_screen_fixture.h"

namespace zq::test {

// Key codes and typed texts, in the order given.
struct Keys {
  std::vector<int> codes;
  Keys() = default;
  Keys(std::initializer_list<std::variant<int, const char*>> items) {
    for (const auto& i : items) add(i);
  }
  void add(const std::variant<int, const char*>& i) {
    if (std::holds_alternative<int>(i)) codes.push_back(std::get<int>(i));
    else
      for (const char* p = std::get<const char*>(i); *p; ++p) codes.push_back(static_cast<unsigned char>(*p));
  }
  Keys& then(const Keys& more) {
    codes.insert(codes.end(), more.codes.begin(), more.codes.end());
    return *this;
  }
};

// A file's bytes written as they are.
inline void put_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Leaving the file: the exit, and yes to "Leave?".
inline Keys leave() { return Keys{kKeyAccept, kKeyEnter}; }

class TextEditorTest : public ShellScreen {
 protected:
  void SetUp() override {
    ShellScreen::SetUp();
    rt_config().station = 5;
  }

  std::string file(const std::string& name) const { return dir.path() + name; }

  void write(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream out(file(name), std::ios::binary);
    for (const std::string& l : lines) out << l << "\n";
  }

  std::vector<std::string> read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  // The editor on a file (a specification by its name without ".SPC") with
  // the keys; its result.
  int run(int type, const std::string& name, const Keys& keys) {
    script(keys);
    return text_editor(type, file(name), 0);
  }
  // The keys the next reads take.
  static void script(const Keys& keys) {
    scripted() = ScriptedKeys{};
    for (int k : keys.codes) scripted().keys.push_back(k);
  }

  // The screen as the last key was read.
  std::string last_screen() const {
    return scripted().screens.empty() ? std::string() : scripted().screens.back();
  }
};

}  // namespace zq::test
