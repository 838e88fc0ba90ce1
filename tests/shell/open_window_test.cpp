// Windows owned by a scope: closed on every way out, the screen under them
// put back or kept as asked.
#include "shell/screen/open_window.h"

#include <string>
#include <utility>

#include "screen_fixture.h"

namespace zq {
namespace {

using OpenWindows = HeadlessScreen;

// Checks that OpenWindow closes the window it owns when its scope ends, and gives it up when moved
// from or released. The tests compare the window table, and for the first test the screen, before
// and after. The dots written here make any cell that was not put back stand out.
void fill_screen() {
  for (int r = 0; r < 6; ++r) {
    locate(r, 0);
    window_write("................", 16);
  }
}

// The frame lies outside the given columns 2 to 11, at columns 1 and 12.
int boxed() { return window_open(1, 2, 3, 11, kWinSingle, 0, 0); }

TEST_F(OpenWindows, ClosingPutsTheScreenBackOrKeepsTheWindowAsAsked) {
  struct Case {
    WindowEnd end;
    std::string row_after;
  };
  for (const Case& c : {Case{WindowEnd::kRestore, "................"},
                        Case{WindowEnd::kKeep, ".\u2502          \u2502..."}}) {
    fill_screen();
    int n;
    {
      OpenWindow w(boxed(), c.end);
      n = w.get();
      EXPECT_EQ(windows_state().current, n);
    }
    EXPECT_FALSE(windows_state().win[n].open);
    EXPECT_EQ(windows_state().current, 0);
    // Cutting the last 64 blanks leaves the 16 filled cells; a count from the front would fail, as
    // a frame character takes several bytes.
    EXPECT_EQ(row(1).substr(0, row(1).size() - 64), c.row_after);
  }
}

TEST_F(OpenWindows, MovedReleasedAndClosedEarly) {
  OpenWindow a(boxed()), b(boxed());
  int na = a.get(), nb = b.get();
  b = std::move(a);
  EXPECT_FALSE(windows_state().win[nb].open) << "the window the target held was left open";
  EXPECT_EQ(b.get(), na);
  int kept;
  {
    OpenWindow c(std::move(b));
    kept = c.release();
  }
  EXPECT_TRUE(windows_state().win[kept].open);
  OpenWindow d(kept);
  d.close();
  EXPECT_FALSE(windows_state().win[kept].open);
  // A second close does nothing, nor does the destructor after it.
  d.close();
}

TEST_F(OpenWindows, NoWindowAndAWindowClosedMeanwhileAreLeftAlone) {
  // The destructors run inside the lambda, so an error from them would be caught here.
  EXPECT_EQ(error_of([] {
              OpenWindow none(-1), screen(0);
              OpenWindow w(boxed());
              window_close(w.get(), true);
            }),
            0);
  EXPECT_TRUE(windows_state().win[0].open) << "the whole screen stays open";
}

}  // namespace
}  // namespace zq
