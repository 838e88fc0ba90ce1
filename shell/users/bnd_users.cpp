// The loaded user list and the questions about one user that other parts
// ask: a user's text, name and number.
#include <string>

#include "runtime/core/bytes.h"
#include "shell/users/bnd.h"

namespace zq {

namespace {

std::string operator_text(int number) { return "Operator " + std::to_string(number); }

std::string cut_at_bar(const std::string& text) { return text.substr(0, text.find('|')); }

}  // namespace

uint16_t bnd_load() {
  bnd_unload();
  BndRecord h = bnd_header_read();
  BndState& b = bnd_state();
  BndCursor c;
  for (uint32_t r = bnd_first(c, kBndUserHead); r; r = bnd_next(c)) {
    const BndRecord& u = bnd_record();
    b.loaded.push_back({le_u16(u.data(), kBndAtNumber), bnd_decode_text(u.data() + kBndAtName, kBndNameBytes)});
  }
  b.loaded_valid = true;
  return le_u16(h.data(), kBndAtStamp);
}

void bnd_unload() {
  bnd_state().loaded.clear();
  bnd_state().loaded_valid = false;
}

uint16_t bnd_refresh(uint16_t stamp) {
  uint16_t now = le_u16(bnd_header_read().data(), kBndAtStamp);
  if (now == stamp) return now;
  return bnd_load();
}

std::string bnd_user_text(int number) {
  for (const BndLoadedUser& u : bnd_state().loaded)
    if (u.number == number) return u.text;
  return operator_text(number);
}

std::string bnd_user_field(int number) { return cut_at_bar(bnd_user_text(number)); }

namespace {

// The name of user `number` found by scanning the file; false when the
// register has no such user.
bool scanned_name(int number, std::string& name) {
  BndCursor c;
  for (uint32_t r = bnd_first(c, kBndUserHead); r; r = bnd_next(c)) {
    const BndRecord& u = bnd_record();
    if (le_u16(u.data(), kBndAtNumber) != number) continue;
    name = cut_at_bar(bnd_decode_text(u.data() + kBndAtName, kBndNameBytes));
    bnd_end(c);
    return true;
  }
  return false;
}

}  // namespace

std::string bnd_user_name(int number) {
  std::string name;
  return scanned_name(number, name) ? name : operator_text(number);
}

std::string bnd_user_code(int number) {
  std::string name;
  return scanned_name(number, name) && !name.empty() ? name : std::to_string(number);
}

}  // namespace zq
