// Tagged item lists.
#include "runtime/strings/taglist.h"

#include <string>
#include <string_view>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"

namespace zq {

namespace {

constexpr size_t kHead = 4;

// Walks the items of a list: calls f(tag, item) for each whole item, up to
// an item length of 0 or one that would run past the end (a damaged list is
// read up to its last whole item).
template <class F>
void walk(std::string_view list, F f) {
  size_t at = 0;
  while (list.size() - at >= kHead) {
    uint16_t len = le_u16(list.data(), at);
    if (len < kHead || len > list.size() - at) return;
    f(le_u16(list.data(), at + 2), list.substr(at, len));
    at += len;
  }
}

StringVector result(const std::string& s) { return s.empty() ? 0 : vec_copy(s); }

std::string without_tag(std::string_view list, uint16_t tag) {
  std::string out;
  walk(list, [&](uint16_t t, std::string_view item) {
    if (t != tag) out.append(item);
  });
  return out;
}

}  // namespace

StringVector taglist_item(uint16_t tag, StringVector data) {
  std::string_view d = vec_view(data);
  if (d.size() > 0xFFFF - kHead) {
    vec_free_temp(data);
    fatal_error(kErrTaggedItemShort);
  }
  std::string item;
  le_append_u16(item, static_cast<uint16_t>(d.size() + kHead));
  le_append_u16(item, tag);
  item.append(d);
  vec_free_temp(data);
  return vec_copy(item);
}

StringVector taglist_item_nonempty(uint16_t tag, StringVector data) {
  if (vec_length(data) == 0) {
    vec_free_temp(data);
    return 0;
  }
  return taglist_item(tag, data);
}

StringVector taglist_get(uint16_t tag, StringVector list) {
  std::string found;
  bool done = false;
  walk(vec_view(list), [&](uint16_t t, std::string_view item) {
    if (!done && t == tag) {
      found.assign(item.substr(kHead));
      done = true;
    }
  });
  vec_free_temp(list);
  return result(found);
}

StringVector taglist_put(StringVector list, StringVector item) {
  std::string_view it = vec_view(item);
  if (it.empty()) {
    std::string same(vec_view(list));
    vec_free_temp(list);
    return result(same);
  }
  if (it.size() < kHead) {
    vec_free_temp(list);
    vec_free_temp(item);
    fatal_error(kErrTaggedItemShort);
  }
  uint16_t tag = le_u16(it.data(), 2);
  std::string out = without_tag(vec_view(list), tag);
  if (it.size() > kHead) out.append(it);
  vec_free_temp(list);
  vec_free_temp(item);
  return result(out);
}

StringVector taglist_set(uint16_t tag, StringVector from, StringVector to) {
  return taglist_put(to, taglist_item(tag, taglist_get(tag, from)));
}

StringVector taglist_delete(uint16_t tag, StringVector list) {
  std::string out = without_tag(vec_view(list), tag);
  vec_free_temp(list);
  return result(out);
}

}  // namespace zq
