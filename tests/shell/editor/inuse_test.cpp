// The in-use semaphore between real station processes: while one station
// edits a file, another that opens it is asked to try again and, answering
// no, does not open it; once the first has closed it, the second can.
#include "runtime/files/channels.h"
#include "runtime/strings/vstore.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edmessages.h"
#include "tests/support/station_fixture.h"

namespace zq {
namespace {

using namespace test;

int asked_to_retry = 0;

int answer_no(int msg, const std::vector<EditMsgArg>&) {
  if (msg == 81) ++asked_to_retry;
  return 0;
}

class InUseTest : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    strings_reset();
    channels_reset();
    edbuf_reset();
    edit_messages_reset();
    edit_messages_state().answer = answer_no;
    write_file(path("NOTES.TXT"), "text\n");
  }
  void TearDown() override {
    edbuf_reset();
    edit_messages_reset();
    channels_reset();
    strings_reset();
    Installation::TearDown();
  }
};

TEST_F(InUseTest, SecondStationIsRefusedWhileTheFirstEdits) {
  Signal opened, done;
  pid_t first = station(1, [&] {
    if (!edbuf_load(path("NOTES.TXT"), kSlotEditor, -1, 0)) return 1;
    opened.notify();
    done.wait();
    edbuf_close(false);
    return 0;
  });
  ASSERT_EQ(opened.wait(), '!');
  pid_t second = station(2, [&] {
    bool got = edbuf_load(path("NOTES.TXT"), kSlotEditor, -1, 0);
    return got ? 10 : asked_to_retry == 1 ? 0 : 11;
  });
  EXPECT_EQ(finish(second), 0);
  done.notify();
  EXPECT_EQ(finish(first), 0);
  pid_t third = station(2, [&] { return edbuf_load(path("NOTES.TXT"), kSlotEditor, -1, 0) && asked_to_retry == 0 ? 0 : 12; });
  EXPECT_EQ(finish(third), 0);
}

}  // namespace
}  // namespace zq
