// Lists of cells, PARM_ item 16, and the conditions cells are tested with.
#include <cctype>

#include "runtime/strings/taglist.h"
#include "sample/quota/quota.h"

namespace zq {

// The commas on both sides keep cell 7 from being found inside ",17,".
std::string quota_token(int cell) { return "," + std::to_string(cell) + ","; }

bool quota_list_has(std::string_view list, int cell) {
  return list.find(quota_token(cell)) != std::string_view::npos;
}

std::string quota_list_add(std::string_view list, int cell) {
  if (quota_list_has(list, cell)) return std::string(list);
  // The old list's leading comma is dropped because the new token already ends in one: 7 added to
  // ",3," gives ",7,3,".
  return quota_token(cell) + std::string(list.empty() ? list : list.substr(1));
}

std::vector<int> quota_list_cells(std::string_view list) {
  std::vector<int> out;
  for (size_t at = 0; at < list.size(); ++at) {
    if (list[at] != ',' || at + 1 >= list.size() || !std::isdigit(static_cast<unsigned char>(list[at + 1]))) continue;
    size_t end = at + 1;
    int n = 0;
    // Stopping once n passes 65535 keeps it below 655360, so it cannot overflow; digits left over
    // fail the closing comma test and the number is dropped.
    while (end < list.size() && std::isdigit(static_cast<unsigned char>(list[end])) && n <= 65535)
      n = n * 10 + (list[end++] - '0');
    if (end < list.size() && list[end] == ',') out.push_back(n);
    // Stepping back to the last digit lets the loop's increment land on the closing comma, which
    // also opens the next number.
    at = end - 1;
  }
  return out;
}

// A failed read and an empty section both give an empty list.
std::string quota_parm_cells(SMSDesc& d) {
  std::string parm;
  if (!SMSFileRec(d, kSecParm, parm) || parm.empty()) return {};
  return vec_take(taglist_get(kParmQuotaCells, vec_copy(parm)));
}

bool quota_parm_cells_put(SMSDesc& d, std::string_view list) {
  std::string parm;
  if (!SMSFileRec(d, kSecParm, parm)) return false;
  // An empty list leaves no item behind.
  std::string now = list.empty() ? vec_take(taglist_delete(kParmQuotaCells, vec_copy(parm)))
                                 : vec_take(taglist_put(vec_copy(parm), taglist_item(kParmQuotaCells, vec_copy(list))));
  return sms_section_put(d, kSecParm, now) != 0;
}

std::string quota_condition(std::string_view condition, bool counting) {
  std::string c(condition);
  // The prefix goes first so that an "m" behind it is seen: counting turns "L5=m=X" into "m=X",
  // then "M+X".
  if (!c.empty() && c[0] == 'L') {
    size_t eq = c.find('=');
    if (eq != std::string::npos) c.erase(0, eq + 1);
  }
  if (counting && !c.empty() && c[0] == 'm') {
    c[0] = 'M';
    size_t eq = c.find('=');
    if (eq != std::string::npos) c[eq] = '+';
  }
  return c;
}

}  // namespace zq
