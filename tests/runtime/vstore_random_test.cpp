// Long random chains of assignments, appends, cuts and MID$ statements
// checked against std::string, with a leak check after every step.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/strings_fixture.h"

namespace zq {
namespace {

using namespace test;

constexpr int kVars = 8;

// Each store variable has a std::string beside it that goes through the same operation in plain
// C++. Whatever path the store takes (in place, new block, borrowed text), the two must agree
// after every step.
class RandomChains : public StringsTest {
 protected:
  // The fixed seed repeats the same chain on every run of a build, so the step number in a failure
  // message is enough to reach it again.
  std::mt19937 rng{20240611};
  StringVector var[kVars] = {};
  std::string model[kVars];

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  std::string random_text() {
    static const char* const pool[] = {"", "a", "xyz", "hello world", "0123456789abcdef", "\x7f" "1mark"};
    // One text in six is a run of up to 599 equal letters, long enough to outgrow existing blocks;
    // the others come from the pool, which includes the empty string.
    if (pick(6) == 0) return std::string(static_cast<size_t>(pick(600)), static_cast<char>('A' + pick(26)));
    return pool[pick(6)];
  }

  // One source: a handle and the text it stands for.
  StringVector source(std::string* text, std::vector<std::string>& keep) {
    // The variable may be the very one that is assigned to, so sources that overlap their
    // destination occur too.
    int v = pick(kVars);
    const std::string& m = model[v];
    int len = static_cast<int>(m.size());
    switch (pick(8)) {
      case 0:
        *text = m;
        return var[v];
      case 1: {
        // The start runs from 1 to len + 2 and so may lie past the end; the count runs from -1 to
        // 10. A negative count means the rest: start 3 and count -1 on "hello world" give "llo
        // world".
        int start = 1 + pick(len + 2), count = pick(12) - 1;
        size_t from = static_cast<size_t>(start - 1);
        *text = from < m.size() ? m.substr(from, count < 0 ? std::string::npos : static_cast<size_t>(count)) : "";
        return vstr_mid(var[v], start, count);
      }
      case 2: {
        // The length may exceed the text by one. The model clamps it, so 12 characters from the
        // right of "hello world" are all 11.
        int n = pick(len + 2);
        *text = m.substr(m.size() - std::min<size_t>(static_cast<size_t>(n), m.size()));
        return vstr_right(var[v], n);
      }
      case 3:
        // The text goes into keep first because the handle only borrows its bytes, which must stay
        // put until the store has used them.
        keep.push_back(random_text());
        *text = keep.back();
        return vec_borrow(keep.back());
      case 4:
        *text = random_text();
        return vec_copy(*text);
      case 5: {
        int n = pick(30);
        *text = std::string(static_cast<size_t>(n), '#');
        return vstr_string(n, '#');
      }
      case 6: {
        char c = static_cast<char>('a' + pick(26));
        *text = std::string(1, c);
        return vstr_chr(c);
      }
      default: {
        // A temporary cut again: trimmed in place.
        std::string t = random_text();
        int n = pick(static_cast<int>(t.size()) + 1);
        *text = t.substr(0, static_cast<size_t>(n));
        return vstr_left(vec_copy(t), n);
      }
    }
  }

  CatHeap random_heap(uint16_t* reserve) {
    static const CatHeap heaps[] = {CatHeap::Near, CatHeap::Far, CatHeap::NearReserve, CatHeap::FarReserve};
    *reserve = static_cast<uint16_t>(pick(3) == 0 ? pick(300) : 0);
    return heaps[pick(4)];
  }

  void assign(int d, bool append) {
    std::vector<std::string> keep;
    // Room for all sources is reserved up front. If the vector grew, its strings would move, and
    // the bytes of a short one move with it, leaving an earlier borrowed handle pointing at old
    // memory.
    keep.reserve(8);
    std::string t[3];
    uint16_t reserve;
    CatHeap heap = random_heap(&reserve);
    // The old text is copied before the store changes anything, and model[d] is set last, because
    // a source may be cut from the same variable.
    std::string expected = append ? model[d] : "";
    StringVector* dest = &var[d];
    int n = 1 + pick(3);
    StringVector s0 = source(&t[0], keep);
    StringVector s1 = n > 1 ? source(&t[1], keep) : 0;
    StringVector s2 = n > 2 ? source(&t[2], keep) : 0;
    expected += t[0] + t[1] + t[2];
    if (append) {
      // An append is an assignment whose first source is the destination itself.
      cat_assign(dest, {*dest, s0, s1, s2}, heap, reserve);
    } else if (pick(4) == 0) {
      // Without a destination the result is a new temporary, which the second call consumes.
      StringVector tmp = cat_assign(nullptr, {s0, s1, s2}, heap, reserve);
      cat_assign(dest, {tmp}, heap, reserve);
    } else {
      cat_assign(dest, {s0, s1, s2}, heap, reserve);
    }
    model[d] = expected;
  }

  void mid_statement(int d) {
    std::vector<std::string> keep;
    std::string t;
    int len = static_cast<int>(model[d].size());
    int p = 1 + pick(len + 2), n = pick(8) - 1;
    StringVector src = source(&t, keep);
    vstr_mid_assign(var[d], p, n, src);
    size_t at = static_cast<size_t>(p - 1);
    // The statement overwrites and never lengthens. Putting "xyz" at position 5 of "abcdef" with
    // count -1 has room for 2 characters and gives "abcdxy". A position past the end changes
    // nothing, yet the source must still be consumed.
    if (at < model[d].size()) {
      size_t m = n < 0 ? t.size() : std::min(t.size(), static_cast<size_t>(n));
      model[d].replace(at, std::min(m, model[d].size() - at), t.substr(0, std::min(m, model[d].size() - at)));
    }
  }

  void step() {
    int d = pick(kVars);
    // Of ten steps, on average one frees, one is a MID$ statement, three append and five assign.
    switch (pick(10)) {
      case 0:
        strfree({&var[d]});
        model[d].clear();
        break;
      case 1:
        mid_statement(d);
        break;
      case 2:
      case 3:
      case 4:
        assign(d, true);
        break;
      default:
        assign(d, false);
    }
  }

  int live_variables() const {
    int n = 0;
    for (StringVector v : var) n += v != 0;
    return n;
  }
};

TEST_F(RandomChains, MatchTheModelAndLeakNoHandle) {
  for (int i = 0; i < 20000; ++i) {
    step();
    for (int v = 0; v < kVars; ++v) {
      ASSERT_EQ(vec_view(var[v]), model[v]) << "step " << i << " variable " << v;
      if (var[v]) {
        ASSERT_FALSE(vec_type(var[v]) & kVecTempBit);
      }
    }
    // Temporaries end within their step, so the handles in use must be just those held by
    // variables. One more is a leak and one fewer a vector released too early.
    ASSERT_EQ(in_use(), live_variables()) << "step " << i;
    // A first byte of 0 marks a one-character buffer as free, so each vstr_chr source must have
    // given its buffer back.
    for (const auto& buffer : string_functions_state().one_char) ASSERT_EQ(buffer[0], 0) << "step " << i;
  }
  for (auto& v : var) strfree({&v});
  EXPECT_TRUE(all_sections_released());
  // The store reports faults such as a duplicate release by printing, so silence is part of the
  // result.
  EXPECT_TRUE(printed().empty()) << printed();
}

}  // namespace
}  // namespace zq
