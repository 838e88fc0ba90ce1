/*
 * Opens a semaphore by plain name and again through a string vector, checking that both give the
 * same handle and that the second call frees the vector passed to it.
 */
#include "runtime/strings/vstore.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

class SemaphoreVectors : public Installation {
 protected:
  void TearDown() override {
    strings_reset();
    Installation::TearDown();
  }
};

TEST_F(SemaphoreVectors, OpenByAStringVectorConsumesTheTemporary) {
  uint32_t h = sem_open("D/E: DEMO");
  StringVector name = vec_copy("D/E: DEMO");
  EXPECT_EQ(sem_open_vec(name), h);
  EXPECT_EQ(vec_type(name), kVecTypeFree);
  EXPECT_EQ(sem_examine(h), 2);  // this station opened it twice
}

}  // namespace
}  // namespace zq::test
