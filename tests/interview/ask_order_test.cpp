// Where a question stands in the interview's ask order.
#include <gtest/gtest.h>

#include "interview/engine/ask_order.h"

namespace zq {
namespace {

class AskOrder : public ::testing::Test {
 protected:
  void TearDown() override { ask_order_reset(); }
};

TEST_F(AskOrder, PositionFromTheStartOrTheCountWhenAbsent) {
  EXPECT_EQ(ask_position(5), 0);  // no table: the count, 0
  const uint16_t order[] = {7, 3, 9, 3};
  ask_order_state() = {.count = 4, .order = order};
  struct Case {
    uint16_t q;
    int position;
  } cases[] = {{7, 0}, {3, 1}, {9, 2}, {4, 4}, {0, 4}};
  for (const Case& c : cases) EXPECT_EQ(ask_position(c.q), c.position) << c.q;
  ask_order_state().count = 2;  // the positions behind the count are not asked
  EXPECT_EQ(ask_position(9), 2);
}

}  // namespace
}  // namespace zq
