// What the tmux runs of telephone interviewing on a copy of the demo share:
// a schedule that calls all day every day (so that a number may be called
// whenever the test runs), the copy itself and the sign-on of a demo user.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "comms/schedule/vsm.h"
#include "tests/support/piped_entry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/vq_writer.h"

namespace zq::test {

constexpr const char* kAllDaySchedule =
    "VSM DEMO\n"
    "separator ;\n"
    "group 1 tries 12 calls 20 outofslot 2:00 busy 0:10 noanswer 1:00 aftertries 4:00\n"
    "slot days all class 1 next 1 from 0:00 tries 3 recall 0:30\n"
    "timing early 0:15 reserve 0:30 late 2:00 look 1:00\n"
    "subsample 1 offset 0:00 group 1 weight 3 weights 0,3,1\n"
    "subsample 2 offset 0:00 group 1 weight 2 weights 0,2,2\n"
    "subsample 3 offset 0:00 group 1 weight 1 weights 0,1,1\n";

// A copy of the demo whose sample calls all day, with a questionnaire of
// one question.
inline void all_day_demo(const TempDir& dir) {
  dir.copy_from(std::string(ZQ_BUILD_DIR) + "/demo");
  put_file(dir.path() + "DEMO.VQ", vq_from_lines({q(1, "", "Colour"), c(1), c(2), c(3)}).bytes());
  VsmSpec spec;
  ASSERT_EQ(vsm_from_text(kAllDaySchedule, spec), "");
  put_file(dir.path() + "DEMO.VSM", vsm_bytes(spec));
}

// Signs on as the named user; one who chooses a personal code at the first
// sign-on chooses "secret1".
inline void sign_on(Tmux& t, const std::string& name, bool chooses_code) {
  t.wait_for("Choose your name");
  t.keys("'" + name + "' Enter");
  if (!chooses_code) return;
  t.wait_for("Choose your personal code");
  t.keys("secret1 Enter");
  t.wait_for("Type the same personal code again");
  t.keys("secret1 Enter");
}

}  // namespace zq::test
