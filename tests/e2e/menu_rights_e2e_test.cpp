// Each user of the demo installation signed on, and every entry of the
// demo's menus that the user's groups allow run as that user: none of them
// is refused. What a group allows is read from the register's own source
// (data/register/DEFAULT.txt), so that an entry added to a menu, or a
// module to a group, is a case of its own at once; and what each kind of
// user must be able to do on the first day (an interviewer interviews by
// case number and by telephone) is checked against it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/demo_menus.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

struct DemoUser {
  const char* name;
  const char* short_name;  // for the test's name
  const char* sign_on;     // the sign-on's input: the name, the code chosen twice where one is asked
};

const DemoUser kUsers[] = {
    {"Alex Admin", "Admin", "Alex Admin\nboss\nboss\n"},
    {"Sue Supervisor", "Supervisor", "Sue Supervisor\nsup\nsup\n"},
    {"Ian Interviewer", "Ian", "Ian Interviewer\n"},
    {"Iris Interviewer", "Iris", "Iris Interviewer\n"},
};

// The modules each user's groups allow, from the register's source: "ALL"
// for every module. Everyone may run QUIT, HELP and ABOUT.
std::map<std::string, std::set<std::string>> user_rights() {
  std::map<std::string, std::set<std::string>> groups{{"Administrators", {"ALL"}}}, users;
  std::istringstream in(test::read_file(std::string(ZQ_SOURCE_DIR) + "/data/register/DEFAULT.txt"));
  for (std::string line; std::getline(in, line);) {
    size_t colon = line.find(':');
    if (line.rfind("##", 0) == 0 || colon == std::string::npos) continue;
    std::istringstream head(line.substr(0, colon)), rest(line.substr(colon + 1));
    std::string kind, number, name, word;
    head >> kind >> number;
    std::getline(head >> std::ws, name);
    std::set<std::string> words{"QUIT", "HELP", "ABOUT"};
    while (rest >> word) words.insert(word);
    if (kind == "GROUP") groups[name] = words;
    if (kind != "USER") continue;
    for (const std::string& g : words)
      if (groups.count(g)) users[name].insert(groups[g].begin(), groups[g].end());
    users[name].insert(words.begin(), words.end());
  }
  return users;
}

bool allows(const std::set<std::string>& rights, const std::vector<std::string>& lines) {
  if (rights.count("ALL")) return true;
  for (const std::string& l : lines)
    if (!rights.count(test::first_word(l))) return false;
  return true;
}

struct RightsCase {
  std::string name;
  const DemoUser* user;
  std::vector<std::string> lines;
};
void PrintTo(const RightsCase& c, std::ostream* os) { *os << c.name; }

std::vector<RightsCase> rights_cases() {
  std::vector<RightsCase> out;
  auto rights = user_rights();
  for (const DemoUser& u : kUsers) {
    std::set<std::string> seen;
    for (const MenuFile& f : test::demo_menus())
      for (const MenuHeading& h : f.headings)
        for (const MenuItem& it : h.items) {
          if (test::opens_submenu(it) || !allows(rights[u.name], it.commands)) continue;
          std::string name = std::string(u.short_name) + "_" + test::case_name(it.commands);
          if (seen.insert(name).second) out.push_back({name, &u, it.commands});
        }
  }
  return out;
}

// What an interviewer and a supervisor must be able to choose from the menu.
TEST(DemoRights, InterviewersInterviewByCaseNumberAndByTelephone) {
  auto rights = user_rights();
  const std::vector<std::string> by_case = {"TESTMODE", "ENTRY INTERVIEW CASES"};
  const std::vector<std::string> by_phone = {"TESTMODE", "ENTRY INTERVIEW PHONE"};
  for (const char* who : {"Ian Interviewer", "Iris Interviewer", "Sue Supervisor"}) {
    EXPECT_TRUE(allows(rights[who], by_case)) << who;
    EXPECT_TRUE(allows(rights[who], by_phone)) << who;
  }
  for (const char* entry : {"SUPER", "QUOTA", "MONITOR", "STATS"}) EXPECT_TRUE(allows(rights["Sue Supervisor"], {entry}));
  EXPECT_FALSE(allows(rights["Ian Interviewer"], {"BINDERY"}));
  // Every entry of the menus that interviews is one an interviewer may choose.
  auto interviews = [](const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
      if (test::first_word(l) == "ENTRY") return true;
    return false;
  };
  std::map<std::string, size_t> counts;
  for (const RightsCase& c : rights_cases())
    if (interviews(c.lines)) ++counts[c.user->name];
  ASSERT_GT(counts["Alex Admin"], 1u);
  for (const char* who : {"Ian Interviewer", "Iris Interviewer", "Sue Supervisor"}) EXPECT_EQ(counts[who], counts["Alex Admin"]) << who;
}

class EveryAllowedEntry : public ::testing::TestWithParam<RightsCase> {};

// Each case on a copy of the demo with its questionnaire compiled (so that
// the interviewing entries reach their questions) and its register: the
// user signs on from the standard input, whose end then ends the entry.
TEST_P(EveryAllowedEntry, RunsWithoutARefusal) {
  const RightsCase& c = GetParam();
  test::TempDir dir;
  dir.copy_demo();
  test::write_file(dir.path() + "COMPILE.CMD", "VALQUES NOLIST\n");
  ASSERT_EQ(test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:COMPILE.CMD"}, test::ChildOptions{}).exit_code, 0);
  // The demo's register, as the build made it (the compilation on a copy
  // without users may have left registers of its own).
  for (const char* f : {"DEFAULT.BND", "RESTORE.BND"}) {
    std::string from = std::string(ZQ_BUILD_DIR) + "/demo/" + f;
    std::filesystem::remove(dir.path() + f);
    if (std::filesystem::exists(from)) std::filesystem::copy_file(from, dir.path() + f);
  }
  std::string file;
  for (const std::string& l : c.lines) file += l + "\n";
  test::write_file(dir.path() + "RUN.CMD", file);
  test::ChildOptions options;
  options.input = c.user->sign_on;
  test::ProcessResult r = test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:RUN.CMD"}, options);
  EXPECT_FALSE(r.killed) << r.output;
  EXPECT_EQ(r.signal, 0) << r.output;
  EXPECT_EQ(r.output.find("You may not"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Nobody signed on"), std::string::npos) << r.output;
  EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code << "\n" << r.output;
}

INSTANTIATE_TEST_SUITE_P(Demo, EveryAllowedEntry, ::testing::ValuesIn(rights_cases()),
                         [](const ::testing::TestParamInfo<RightsCase>& i) { return i.param.name; });

}  // namespace
}  // namespace zq
