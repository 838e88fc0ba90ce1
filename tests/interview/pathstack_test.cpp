// The path stack's spills: a text longer than its threshold moves into a
// saved segment before a push, a popped-empty text brings the last segment
// back, and a push that would need a 101st segment is refused with nothing
// lost.
#include <gtest/gtest.h>

#include "interview/engine/pathstack.h"
#include "tests/interview/engine_fixture.h"

namespace zq::test {
namespace {

class PathStack : public EngineJob {
 protected:
  void SetUp() override {
    EngineJob::SetUp();
    load({q(1), c(1)});
  }
};

TEST_F(PathStack, ALongTextSpillsIntoSegmentsAndComesBack) {
  const std::string item(99, 'x');  // 100 characters with its separator
  for (int k = 0; k < 40; ++k) ASSERT_TRUE(stack_push_item(item));
  EXPECT_EQ(path_stack().text.size(), 4000u);
  EXPECT_TRUE(path_stack().segments.empty());  // 4,000 is not over the limit
  ASSERT_TRUE(stack_push_item(item));
  EXPECT_TRUE(path_stack().segments.empty());
  // One character over: the next push spills first, and its item is then
  // the only item of the new text.
  ASSERT_TRUE(stack_push_item("y"));
  ASSERT_EQ(path_stack().segments.size(), 1u);
  EXPECT_EQ(path_stack().segments[0].size(), 4100u);
  EXPECT_EQ(stack_top(), "y");
  stack_pop();
  EXPECT_TRUE(path_stack().segments.empty());
  EXPECT_EQ(path_stack().text.size(), 4100u);
  EXPECT_EQ(stack_top(), item);
}

TEST_F(PathStack, TheHundredAndFirstSegmentIsRefused) {
  path_stack().threshold = 0;  // every push spills a non-empty text
  ASSERT_TRUE(stack_push_item("first"));
  for (int k = 1; k <= kStackSegments; ++k) ASSERT_TRUE(stack_push_item(std::to_string(k))) << k;
  EXPECT_EQ(path_stack().segments.size(), static_cast<size_t>(kStackSegments));
  EXPECT_FALSE(stack_push_item("one too many"));
  EXPECT_FALSE(stack_marked(3));
  EXPECT_EQ(stack_top(), std::to_string(kStackSegments));  // nothing lost, nothing pushed
  for (int k = kStackSegments; k >= 1; --k) {
    ASSERT_EQ(stack_top(), std::to_string(k));
    stack_pop();
  }
  EXPECT_EQ(stack_top(), "first");
  stack_pop();
  EXPECT_TRUE(stack_empty());
}

}  // namespace
}  // namespace zq::test
