// Whole forms on the headless screen: drawn, filled by scripted keys,
// accepted and cancelled, compared as golden screens.
#include <string>

#include "panel_fixture.h"

namespace zq {
namespace {

using Form = PanelScreen;

// Three value fields, then two buttons that take no value: OK ends the form with 1, Cancel with 0.
constexpr const char* kPerson =
    "\x0B{?Name}  {U;______________}\n"
    "{?Age}   {t|$;___}\n"
    "{?Town}  {T;__________}\n"
    "{>8}{E;OK|R1}  {E;Cancel|R0}";

// The starting values differ from what the tests type, so a field that was not stored shows up.
struct Person {
  StrVar name{"Bob"}, town{"Bergen"};
  int16_t age = 7;
};

// Runs the form until a key or button ends it, so keys must be queued before the call. The values
// are bound by position and must stay in the order of the fields in kPerson; results are written
// back into p.
int show(Person& p) {
  window_open(5, 10, 10, 50, kWinDouble, 0, vec_copy("Person"));
  return prompt_text(kPanelScreen, kPerson, {p.name, p.age, p.town});
}

TEST_F(Form, FilledAndAcceptedWithTheButton) {
  type("Anna");
  keys({kKeyTab});
  type("42");
  keys({kKeyTab});
  type("Oslo");
  // The first Enter leaves Town for the OK button, the second presses it.
  keys({kKeyEnter, kKeyEnter});
  Person p;
  EXPECT_EQ(show(p), 1);
  // Typing into the untouched field replaced "Bob" instead of adding to it.
  EXPECT_EQ(p.name.view(), "Anna");
  EXPECT_EQ(p.age, 42);
  EXPECT_EQ(p.town.view(), "Oslo");
  EXPECT_EQ(rows(4, 11), R"(         ╔════════════════ Person ═════════════════╗
         ║←Name→   Anna                            ║
         ║←Age→    42_                             ║
         ║←Town→   Oslo______                      ║
         ║         OK    Cancel                    ║
         ║                                         ║
         ║                                         ║
         ╚═════════════════════════════════════════╝
)");
}

TEST_F(Form, DrawnAsTheTextSays) {
  keys({kKeyF10});
  Person p;
  EXPECT_EQ(show(p), kPanelAccepted);
  EXPECT_EQ(rows(5, 8), R"(         ║←Name→   Bob                             ║
         ║←Age→    7__                             ║
         ║←Town→   __________                      ║
         ║         OK    Cancel                    ║
)");
  // Accepted untouched: the "T" field started empty (no "$"), so the town is empty now.
  EXPECT_EQ(p.name.view(), "Bob");
  // The age field has the "$", so it started with 7 and kept it.
  EXPECT_EQ(p.age, 7);
  EXPECT_EQ(p.town.view(), "");
}

TEST_F(Form, CancelledStillStoresWhatWasTyped) {
  type("Eve");
  keys({kKeyEsc});
  Person p;
  EXPECT_EQ(show(p), kPanelCancelled);
  EXPECT_EQ(p.name.view(), "Eve");
}

}  // namespace
}  // namespace zq
