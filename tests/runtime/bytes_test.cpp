// Little-endian fields in byte buffers.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/bytes.h"

namespace zq {
namespace {

// The bytes that hold each value, low byte first, read back at an odd offset
// so that alignment cannot matter.
TEST(Bytes, FieldsReadLowByteFirst) {
  // The explicit lengths in the table matter: built from a bare literal, a string such as
  // "\x00\x80" would end at its first NUL and lose the field.
  struct Case {
    std::string bytes;
    uint16_t u16;
    int16_t i16;
  } cases16[] = {
      {{"\x00\x00", 2}, 0, 0},
      {{"\x34\x12", 2}, 0x1234, 0x1234},
      {{"\xFF\x7F", 2}, 0x7FFF, 32767},
      {{"\x00\x80", 2}, 0x8000, -32768},
      {{"\xFF\xFF", 2}, 0xFFFF, -1},
      {{"\x80\x00", 2}, 0x0080, 128},
  };
  for (const Case& c : cases16) {
    // The guard bytes show a read that strays: for 0x1234 the buffer is AA 34 12 AA, so starting
    // one byte early would give 0x34AA.
    std::string buf = "\xAA" + c.bytes + "\xAA";
    EXPECT_EQ(le_u16(buf.data(), 1), c.u16) << c.u16;
    EXPECT_EQ(le_i16(buf.data(), 1), c.i16) << c.u16;
    // The variable-width reader does not extend the sign: FF FF gives 65535 here, while le_i16
    // gives -1.
    EXPECT_EQ(le_uint(buf.data(), 1, 2), c.u16);
  }
  struct Case32 {
    std::string bytes;
    uint32_t u32;
    int32_t i32;
  } cases32[] = {
      {{"\x78\x56\x34\x12", 4}, 0x12345678u, 0x12345678},
      {{"\x00\x00\x00\x80", 4}, 0x80000000u, INT32_MIN},
      {{"\xFF\xFF\xFF\xFF", 4}, 0xFFFFFFFFu, -1},
      {{"\xFE\xFF\xFF\x7F", 4}, 0x7FFFFFFEu, 0x7FFFFFFE},
      {{"\x00\x01\x00\x00", 4}, 0x100u, 256},
  };
  for (const Case32& c : cases32) {
    std::string buf = "\xAA\xAA\xAA" + c.bytes + "\xAA";
    // Unsigned bytes this time, where the 16-bit cases pass plain char, so the readers are
    // exercised with both pointer types.
    const unsigned char* u = reinterpret_cast<const unsigned char*>(buf.data());
    EXPECT_EQ(le_u32(u, 3), c.u32) << c.u32;
    EXPECT_EQ(le_i32(u, 3), c.i32) << c.u32;
    EXPECT_EQ(le_uint(u, 3, 4), c.u32);
  }
  std::string wide("\x08\x07\x06\x05\x04\x03\x02\x81", 8);
  EXPECT_EQ(le_u64(wide.data(), 0), 0x8102030405060708ull);
  EXPECT_EQ(le_uint(wide.data(), 0, 1), 0x08u);
  EXPECT_EQ(le_uint(wide.data(), 0, 3), 0x060708u);
}

// A write sets exactly its own bytes, and what it writes reads back.
TEST(Bytes, WritesTouchOnlyTheirField) {
  std::string buf(10, '\xAA');
  le_put_u16(buf.data(), 1, 0x1234);
  EXPECT_EQ(buf, std::string("\xAA\x34\x12\xAA\xAA\xAA\xAA\xAA\xAA\xAA", 10));
  // -2 is 0xFFFE, stored as FE FF at offsets 3 and 4; offset 5 must still hold the fill.
  le_put_i16(buf.data(), 3, -2);
  EXPECT_EQ(buf.substr(3, 3), std::string("\xFE\xFF\xAA", 3));
  // The value is 0x80000001, so 01 00 00 80 lands at offsets 5 to 8, between the earlier FF and
  // the last fill byte.
  le_put_i32(buf.data(), 5, INT32_MIN + 1);
  EXPECT_EQ(buf.substr(4, 6), std::string("\xFF\x01\x00\x00\x80\xAA", 6));
  EXPECT_EQ(le_i32(buf.data(), 5), INT32_MIN + 1);
  le_put_u32(buf.data(), 0, 0xDEADBEEFu);
  EXPECT_EQ(le_u32(buf.data(), 0), 0xDEADBEEFu);
  EXPECT_EQ(buf[4], '\xFF');
  // A width of 3 drops the top byte FF and stores 33 22 11; offset 9 keeps its fill.
  le_put_uint(buf.data(), 6, 3, 0xFF112233u);
  EXPECT_EQ(buf.substr(6, 4), std::string("\x33\x22\x11\xAA", 4));

  unsigned char wide[9] = {};
  le_put_u64(wide, 1, 0x0102030405060708ull);
  EXPECT_EQ(wide[0], 0);
  EXPECT_EQ(wide[1], 0x08);
  EXPECT_EQ(wide[8], 0x01);
  EXPECT_EQ(le_u64(wide, 1), 0x0102030405060708ull);
}

// Fields follow each other without padding: the letter at 0, two bytes at 1, four at 3, seven in
// total.
TEST(Bytes, AppendingBuildsARecord) {
  std::string rec = "R";
  le_append_u16(rec, 0xABCD);
  le_append_u32(rec, 7);
  EXPECT_EQ(rec, std::string("R\xCD\xAB\x07\x00\x00\x00", 7));
  EXPECT_EQ(le_u16(rec.data(), 1), 0xABCD);
  EXPECT_EQ(le_u32(rec.data(), 3), 7u);
}

}  // namespace
}  // namespace zq
