// The check of panel texts: what a text takes and what is wrong with it,
// and every panel that code shows by number against its message text.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "message_sources.h"
#include "shell/panels/check.h"
#include "shell/panels/panel_calls.h"

namespace zq {
namespace {

struct CheckCase {
  const char* text;
  const char* vars;
  size_t problems;
};

TEST(PanelCheck, TextsTakeTheVariablesOfTheirDirectives) {
  const CheckCase cases[] = {
      {"Name {U;____} age {t|$;___}", "si", 0},
      {"{DSiIlFTcb}{L;___}", "siilfli*l", 0},
      {"{R:x}{q:1}{r:2}{e:3}{X}", "slis", 0},
      {"{U|=;a;b}{=1}{=1;x}", "ss", 0},
      {"{?Label}{+K_ACCEPT}{AUD}{.text}{*}{<5}{>9}{E;OK|R1}", "", 0},
      {"keys {^K_ACCEPT} are no directives", "", 0},
      {"{U;___", "s", 1},
      {"{Z;x}", "", 1},
      {"{}", "", 1},
      {"{=2}", "", 1},
      {"{/;x}", "", 1},
      {"{IK_ACCEPT}{U;__}{IE}", "s", 1},
      {"{IK_ACCEPT}shown", "", 1},
      {"{E;OK}\n{/;More}", "", 0},
      // The field kinds of choices, boxes, scales, lists, file names, words,
      // computed fields and grids (which take values in form mode only).
      {"{C;a|R1;b|R2}{c|$;a;b}{S;x|R1}{M;y|R2}", "siss", 0},
      {"{b}{b;4}{G|=|L9;T;1;2}{=1}", "iis", 0},
      {"{P|=|L9;T;a|R1}{p|=;T;b|R2}{=1}{=2}", "ss", 0},
      {"{F|ESPC;____}{V1;____}{v2}{@1+2;___}{H2,3,1}", "s", 0},
  };
  for (const CheckCase& c : cases) {
    PanelCheck r = panel_check(c.text);
    EXPECT_EQ(r.vars, c.vars) << c.text;
    EXPECT_EQ(r.problems.size(), c.problems) << c.text << (r.problems.empty() ? "" : ": " + r.problems[0]);
  }
}

TEST(PanelCheck, AnyKindFitsTheSkippedValue) {
  EXPECT_TRUE(panel_kinds_fit("s*i", "sli"));
  EXPECT_FALSE(panel_kinds_fit("si", "sl"));
  EXPECT_FALSE(panel_kinds_fit("s", "ss"));
}

// Every panel that code shows by number has a text in the message sources
// that parses, and its directives take the variables its caller passes.
TEST(PanelCheck, EveryDeclaredPanelFitsItsMessageText) {
  auto texts = message_sources(std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "messages");
  ASSERT_FALSE(panel_calls().empty());
  for (const PanelCall* call : panel_calls()) {
    auto it = texts.find(call->msg);
    if (it == texts.end()) {
      ADD_FAILURE() << "message " << call->msg << " (" << call->caller << ") has no text";
      continue;
    }
    PanelCheck r = panel_check(it->second);
    for (const std::string& p : r.problems) ADD_FAILURE() << "message " << call->msg << ", " << p;
    EXPECT_TRUE(panel_kinds_fit(r.vars, call->vars))
        << "message " << call->msg << " takes \"" << r.vars << "\", " << call->caller << " passes \"" << call->vars << "\"";
  }
}

// Each message has one line, so that a lookup by number finds its panel.
TEST(PanelCheck, EachMessageIsDeclaredOnce) {
  std::map<int, const char*> seen;
  for (const PanelCall* call : panel_calls()) {
    auto [it, fresh] = seen.emplace(call->msg, call->caller);
    EXPECT_TRUE(fresh) << "message " << call->msg << " is declared by " << it->second << " and " << call->caller;
  }
  EXPECT_EQ(panel_call_of(kPanelSpoolKept.msg, "ss"), &kPanelSpoolKept);
  EXPECT_EQ(panel_call_of(kPanelSpoolKept.msg, "s"), nullptr);
}


// The check of a questionnaire shows each fault on the first row of its
// message window, the line it was found in on the row under it and where
// that is under that: a fault's text must take one row of the 80 columns,
// or its second row is written over and its end cut. The fixed text is
// counted with three columns for a number and six for a name, the least
// that the values take.
TEST(PanelCheck, EachFaultOfTheQuestionnaireCheckFitsOneRow) {
  auto texts = message_sources(std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "messages");
  for (const PanelCall* call : panel_calls()) {
    std::string_view caller = call->caller;
    if (caller != "VALQUES" && caller != "specification checks") continue;
    std::string text = texts[call->msg];
    if (text.find("{E") != std::string::npos) continue;  // a window of its own, with its buttons
    while (!text.empty() && text.back() == '\n') text.pop_back();
    EXPECT_EQ(text.find('\n'), std::string::npos) << "message " << call->msg << " takes more than one row";
    size_t width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\x0B') continue;
      if (text[i] != '{') {
        ++width;
        continue;
      }
      size_t end = text.find('}', i);
      if (text.compare(i, 3, "{DS") == 0) width += 6;
      else if (text.compare(i, 2, "{D") == 0) width += 3;
      i = end == std::string::npos ? text.size() : end;
    }
    EXPECT_LE(width, 79u) << "message " << call->msg << ": " << text;
  }
}

}  // namespace
}  // namespace zq
