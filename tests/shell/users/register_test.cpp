// The user register's file: a new register, its records and free list, the
// serial counter between stations, damaged files, the lists written and
// read back, the backup copy.
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <sstream>

#include "runtime/core/bytes.h"
#include "shell/core/startup.h"
#include "shell/users/serial.h"
#include "tests/shell/users/users_fixture.h"

namespace zq {
namespace {

using test::Register;

TEST_F(Register, NewRegisterHasItsFixedRecordsAndAnAdministratorGroup) {
  bnd_open();
  std::string f = file();
  ASSERT_EQ(f.size(), 5u * kBndRecordLength);
  EXPECT_EQ(le_u16(f.data(), kBndAtLength), 80);
  EXPECT_EQ(le_u32(f.data(), kBndAtNextNew), 6u);
  EXPECT_EQ(le_u16(f.data(), kBndAtThree), 3);
  EXPECT_EQ(le_u16(f.data() + 3 * 80, kBndAtNextUser), 1);  // record 4
  BndTables t;
  tables_load_groups(t);
  ASSERT_EQ(t.groups.size(), 1u);
  EXPECT_EQ(t.groups[0].name, "Administrators");
  EXPECT_EQ(t.groups[0].rights[0], 1);  // every module
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/DEFAULT.BND").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
}

TEST_F(Register, FreedRecordsAreHandedOutFirst) {
  bnd_open();
  EXPECT_EQ(bnd_add(), 6u);
  for (int i = 0; i < 4; ++i) bnd_add();  // 7 to 10
  bnd_free(9);
  bnd_free(7);
  EXPECT_EQ(bnd_add(), 7u);
  EXPECT_EQ(bnd_add(), 9u);
  EXPECT_EQ(bnd_add(), 11u);
}

TEST_F(Register, SerialRaise) {
  struct Case {
    uint32_t counter, x, y, after;
  } cases[] = {
      {10, 0, 10, 11},  // y at the counter
      {10, 3, 20, 21},  // y above it
      {10, 7, 5, 6},    // y <= x < counter
      {10, 2, 5, 10},   // y below the counter and x below y: unchanged
      {10, 12, 5, 10},  // x at or above the counter: unchanged
  };
  for (const Case& c : cases) {
    bnd_reset();
    std::remove((dir_ + "/DEFAULT.BND").c_str());
    bnd_open();
    bnd_header_change([&](BndRecord& h) { le_put_u32(h.data(), kBndAtSerial, c.counter); });
    bnd_serial_raise(c.x, c.y);
    EXPECT_EQ(le_u32(bnd_header_read().data(), kBndAtSerial), c.after) << c.counter << " " << c.x << " " << c.y;
  }
}

TEST_F(Register, StationsDrawSerialsThatNoOtherDraws) {
  startup_state().sysid = 77;
  constexpr int kStations = 6, kEach = 40;
  test::Signal out[kStations];
  std::vector<pid_t> pids;
  for (int s = 0; s < kStations; ++s) {
    pids.push_back(station(s + 1, [&, s] {
      bnd_reset();
      std::string drawn;
      for (int i = 0; i < kEach; ++i) {
        uint16_t id = 0;
        uint32_t serial = 0;
        if (!bnd_next_serial(id, serial) || id != 77) return 1;
        drawn += std::to_string(serial) + " ";
      }
      test::write_file(path("serials" + std::to_string(s)), drawn);
      return 0;
    }));
  }
  for (pid_t p : pids) EXPECT_EQ(finish(p), 0);
  std::set<uint32_t> all;
  for (int s = 0; s < kStations; ++s) {
    std::istringstream in(test::read_file(path("serials" + std::to_string(s))));
    for (uint32_t v; in >> v;) EXPECT_TRUE(all.insert(v).second) << "drawn twice: " << v;
  }
  EXPECT_EQ(all.size(), static_cast<size_t>(kStations * kEach));
  EXPECT_EQ(*all.rbegin(), static_cast<uint32_t>(kStations * kEach));
}

TEST_F(Register, DamagedFilesAreRefusedWithTheirPlace) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"next new record 0", [](std::string& f) { le_put_u32(f.data(), kBndAtNextNew, 0); }},
      {"record length", [](std::string& f) { le_put_u16(f.data(), kBndAtLength, 64); }},
      {"garbage header", [](std::string& f) { f.replace(0, 80, std::string(80, '\x5A')); }},
      {"next new past the end", [](std::string& f) { le_put_u32(f.data(), kBndAtNextNew, 50); }},
      {"cut in a record", [](std::string& f) { f.resize(f.size() - 30); }},
      {"a list that loops", [](std::string& f) { le_put_u32(f.data() + 4 * 80, kBndAtNext, 5); }},
      {"a list into the header", [](std::string& f) { le_put_u32(f.data() + 2 * 80, kBndAtNext, 1); }},
  };
  for (const Case& c : cases) {
    bnd_reset();
    std::remove((dir_ + "/DEFAULT.BND").c_str());
    bnd_open();
    bnd_close();
    std::string f = file();
    c.damage(f);
    test::write_file(dir_ + "/DEFAULT.BND", f);
    int err = error_of([] {
      bnd_open();
      BndTables t;
      tables_load_groups(t);
      tables_load_users(t, false);
    });
    EXPECT_EQ(err, 233) << c.what;
    EXPECT_EQ(file(), f) << c.what << ": the register is left as it was";
  }
}

TEST_F(Register, ListsReadBackAsWrittenAndTheBackupIsACopy) {
  bnd_open();
  BndTables t;
  tables_load_groups(t);
  t.groups.push_back({0, "Interviewers", rights_of({24, 36}), 1});
  t.users.push_back(user(3, "Zoe Field|shift=late", {1}));
  t.users.push_back(user(1, "Anna Admin", {0}, "secret"));
  t.users.push_back(user(2, "mark Super", {0, 1}));
  write_register(t);
  BndTables back;
  tables_load_groups(back);
  tables_load_users(back, false);
  ASSERT_EQ(back.users.size(), 3u);
  EXPECT_EQ(back.users[0].text, "Anna Admin");
  EXPECT_EQ(back.users[1].text, "mark Super");
  EXPECT_EQ(back.users[2].text, "Zoe Field|shift=late");
  EXPECT_EQ(back.users[1].groups, t.users[2].groups);
  EXPECT_TRUE(user_has_code(back.users[0]));
  EXPECT_FALSE(user_has_code(back.users[1]));
  CodeHash h;
  ASSERT_TRUE(user_code(back.users[0], h));
  EXPECT_TRUE(code_matches(h, "SeCrEt"));
  EXPECT_FALSE(code_matches(h, "secret!"));
  ASSERT_EQ(back.groups.size(), 2u);
  EXPECT_EQ(back.groups[1].name, "Interviewers");
  EXPECT_EQ(back.groups[1].rights, rights_of({24, 36}));
  // The head counts the list; its first record is the last one written.
  BndRecord head;
  bnd_get(kBndUserHead, head, 6);
  EXPECT_EQ(le_u16(head.data(), kBndAtCount), 3);
  BndCursor c;
  bnd_first(c, kBndUserHead);
  EXPECT_EQ(bnd_decode_text(bnd_record().data() + kBndAtName, kBndNameBytes), "Anna Admin");
  // Written again unchanged, the register holds the same users and no more
  // records than one list's worth beside it.
  write_register(back);
  BndTables again;
  tables_load_users(again, false);
  ASSERT_EQ(again.users.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(again.users[i].text, back.users[i].text);
    EXPECT_EQ(again.users[i].groups, back.users[i].groups);
    EXPECT_EQ(again.users[i].number, back.users[i].number);
  }
  EXPECT_EQ(test::read_file(dir_ + "/RESTORE.BND"), file());
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/RESTORE.BND").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  // No code is kept in a readable form anywhere in the file.
  EXPECT_EQ(file().find("secret"), std::string::npos);
  EXPECT_EQ(file().find("SECRET"), std::string::npos);
}

// Bytes in hexadecimal, for comparisons that show where they differ.
std::string hex_of(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15], ' '};
  return out;
}

// A field scrambled as the register keeps it: the text, zero-filled, each
// byte XOR 0xA5 XOR 29 times its place (registers of every station and
// every version read it so).
std::string scrambled(const std::string& text, size_t width) {
  std::string f(width, '\0');
  f.replace(0, std::min(text.size(), width), text.substr(0, width));
  for (size_t i = 0; i < width; ++i) f[i] = static_cast<char>(f[i] ^ (0xA5 ^ (i * 29)));
  return f;
}

TEST_F(Register, TheFileHoldsEveryFieldAtItsOffsetAndReadsBackAsWritten) {
  bnd_open();
  BndTables t;
  tables_load_groups(t);
  t.groups.push_back({0, "Interviewers", rights_of({24, 36}), 1});
  t.users.push_back(user(3, "Zoe Field|shift=late", {1}));
  t.users.push_back(user(1, "Anna Admin", {0, 1}));
  write_register(t);
  // The records as the layout gives them: the new register's group list was
  // written again (names in reverse order, each linked to the one before),
  // its old record 5 freed and taken by the first user.
  auto rec = [](std::initializer_list<std::pair<int, std::string>> fields) {
    std::string r(80, '\0');
    for (const auto& [at, bytes] : fields) r.replace(static_cast<size_t>(at), bytes.size(), bytes);
    return r;
  };
  auto u16 = [](uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  auto u32 = [&](uint32_t v) { return u16(static_cast<uint16_t>(v)) + u16(static_cast<uint16_t>(v >> 16)); };
  std::string set_0_1(16, '\0'), set_1(16, '\0'), rights(16, '\0'), all(16, '\0');
  set_0_1[0] = 3, set_1[0] = 2, rights[3] = 1, rights[4] = 0x10, all[0] = 1;
  std::string expected = rec({{2, u16(80)}, {4, u32(9)}, {12, u16(3)}, {44, u16(1)}}) +  // the header
                         rec({}) +                                                         // record 2
                         rec({{2, u32(7)}, {12, u16(2)}}) +                                // the groups
                         rec({{2, u32(8)}, {10, u16(1)}, {12, u16(2)}}) +                  // the users
                         rec({{0, u16(4)}, {10, u16(3)}, {12, scrambled("Zoe Field|shift=late", 32)}, {60, set_1}}) +
                         rec({{0, u16(3)}, {10, u16(1)}, {12, scrambled("Interviewers", 32)}, {44, rights}}) +
                         rec({{0, u16(3)}, {2, u32(6)}, {12, scrambled("Administrators", 32)}, {44, all}}) +
                         rec({{0, u16(4)}, {2, u32(5)}, {10, u16(1)}, {12, scrambled("Anna Admin", 32)}, {60, set_0_1}});
  ASSERT_EQ(file().size(), expected.size());
  for (size_t r = 0; r < expected.size() / 80; ++r)
    EXPECT_EQ(hex_of(file().substr(r * 80, 80)), hex_of(expected.substr(r * 80, 80))) << "record " << r + 1;
  // Read back and written again, with a sign-on between: each record holds
  // the same bytes but its link, and the sign-on is kept.
  ASSERT_TRUE(sign_on_time_write_at(3, 1234567890));
  BndTables back;
  tables_load_groups(back);
  tables_load_users(back, false);
  write_register(back);
  auto records_of = [this](uint32_t head) {
    std::multiset<std::string> out;
    BndCursor c;
    for (uint32_t r = bnd_first(c, head); r; r = bnd_next(c)) {
      std::string bytes(reinterpret_cast<const char*>(bnd_record().data()), 80);
      bytes.replace(kBndAtNext, 4, 4, '\0');
      out.insert(bytes);
    }
    return out;
  };
  std::multiset<std::string> users_were, groups_were;
  for (int r : {5, 8}) users_were.insert(expected.substr(static_cast<size_t>(r - 1) * 80, 80).replace(2, 4, 4, '\0'));
  for (int r : {6, 7}) groups_were.insert(expected.substr(static_cast<size_t>(r - 1) * 80, 80).replace(2, 4, 4, '\0'));
  std::multiset<std::string> users_now = records_of(kBndUserHead);
  EXPECT_EQ(records_of(kBndGroupHead), groups_were);
  ASSERT_EQ(users_now.size(), 2u);
  std::string zoe = expected.substr(4 * 80, 80).replace(2, 4, 4, '\0').replace(76, 4, u32(1234567890));
  EXPECT_EQ(users_now.count(zoe), 1u);
  EXPECT_EQ(users_now.count(expected.substr(7 * 80, 80).replace(2, 4, 4, '\0')), 1u);
}

TEST_F(Register, UserTextsAndNames) {
  BndTables t;
  bnd_open();
  tables_load_groups(t);
  t.users.push_back(user(7, "Ben Caller|north", {}));
  write_register(t);
  EXPECT_EQ(bnd_user_text(7), "Operator 7");  // nothing loaded yet
  uint16_t stamp = bnd_load();
  EXPECT_EQ(bnd_user_text(7), "Ben Caller|north");
  EXPECT_EQ(bnd_user_field(7), "Ben Caller");
  EXPECT_EQ(bnd_user_name(7), "Ben Caller");
  EXPECT_EQ(bnd_user_name(8), "Operator 8");
  EXPECT_EQ(bnd_user_text(8), "Operator 8");
  // For the personal code: the identifier, never the code.
  EXPECT_EQ(bnd_user_code(7), "Ben Caller");
  EXPECT_EQ(bnd_user_code(8), "8");
  bnd_state().loaded[0].text = "changed in memory";
  EXPECT_EQ(bnd_refresh(stamp), stamp);
  EXPECT_EQ(bnd_user_text(7), "changed in memory");  // the same stamp does not reload
  register_changed();
  EXPECT_NE(bnd_refresh(stamp), stamp);
  EXPECT_EQ(bnd_user_text(7), "Ben Caller|north");
}

TEST_F(Register, TextComparisonFoldsOnlyLetters) {
  EXPECT_EQ(text_compare_nocase("abc", "ABC"), 0);
  EXPECT_EQ(text_compare_nocase("abc", "abd"), -1);
  EXPECT_EQ(text_compare_nocase("ab", "abc"), -1);
  EXPECT_EQ(text_compare_nocase("[", "A"), -1);  // A is taken as a, which sorts after [
  EXPECT_EQ(text_compare_nocase("Z", "a"), 1);
}

}  // namespace
}  // namespace zq
