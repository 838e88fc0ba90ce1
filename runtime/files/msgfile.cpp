// The message file reader: index, page, variants and the '^' cache.
#include "runtime/files/msgfile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/core/heap.h"
#include "runtime/files/channels.h"
#include "runtime/platform/dates.h"
#include "runtime/strings/nocase.h"
#include "runtime/strings/vstr.h"

namespace zq {

namespace {

MessageState g_msg;

constexpr size_t kHeaderSize = 20;
// The longest string a far-heap block holds (its limit less the NUL): a
// longer text record is read that far. And the longest a small heap holds:
// a longer marked text is kept in the far heap.
constexpr size_t kLongestText = 64995;
constexpr size_t kLongestSmall = 3995;
constexpr int kCheckCutShort = 6;

IndexedFileHeader header_check(int channel) { return indexed_file_header(channel, 4); }

// The file's name, for the reports.
std::string channel_name(int channel) { return std::string(vec_view(GetFCB(channel).name)); }

// The bytes of the text record at offset; past the end of the file the
// text is shorter or empty.
// The length and the first bytes come in one read, which holds most texts
// whole; a longer one reads the rest.
constexpr size_t kFirstRead = 512;

void read_record(uint32_t offset, int channel, std::string& text) {
  char first[kFirstRead];
  text.clear();
  size_t got = channel_read_at(channel, offset, first, sizeof first);
  if (got < 2) return;
  size_t length = std::min<size_t>(le_u16(first, 0), kLongestText);
  size_t have = std::min(length, got - 2);
  text.assign(first + 2, have);
  if (have == length || got < sizeof first) return;  // whole, or the file ended
  text.resize(length);
  text.resize(have + channel_read_at(channel, uint64_t{offset} + 2 + have, text.data() + have, length - have));
}

// The variant record at the entry's offset gives the text of the first
// preferred variant it has, else its default.
uint32_t resolve_variant(uint32_t entry) {
  std::string rec;
  read_record(entry & kMsgOffsetMask, g_msg.channel, rec);
  uint32_t first = rec.size() >= 4 ? le_u32(rec.data(), 0) : 0;
  uint32_t chosen = first;
  for (int k = 0; k < g_msg.variants_used; ++k) {
    size_t at = 4u * g_msg.variants[k].index;
    if (at + 4 > rec.size()) continue;
    uint32_t e = le_u32(rec.data(), at);
    if (e != first) {
      chosen = e;
      break;
    }
  }
  return chosen & kMsgOffsetMask;
}

// Slot of message n, switching pages when n lies outside the current one.
int message_slot(uint16_t n) {
  if (n < kMsgResident) return n;
  if (g_msg.page_base == 0 || n < g_msg.page_base || n >= g_msg.page_base + kMsgResident) {
    if (g_msg.page_base && g_msg.page_dirty) msg_cache_free(kMsgResident, kMsgResident);
    g_msg.page_base = static_cast<uint16_t>(kMsgResident + kMsgResident * ((n - kMsgResident) / kMsgResident));
    uint32_t* page = g_msg.table + kMsgResident;
    msg_index_load(page, g_msg.channel, false, g_msg.page_base, kMsgResident);
    g_msg.page_dirty = false;
  }
  return kMsgResident + n - g_msg.page_base;
}

// A file cut short passes the header check and would fail only at the first
// text past the cut: when it is opened, its index and the last text the
// index points to must lie inside the file (check 6 of error 188).
void size_check(int channel) {
  IndexedFileHeader h = header_check(channel);
  uint64_t size = GetFCB(channel).length;
  bool inside = uint64_t{h.index_offset} + h.index_size <= size;
  std::string raw(inside ? h.index_size : 0u, '\0');
  inside = inside && channel_read_at(channel, h.index_offset, raw.data(), raw.size()) == raw.size();
  uint32_t last = 0;
  for (size_t k = 0; k + 4 <= raw.size(); k += 4) last = std::max(last, le_u32(raw.data(), k) & kMsgOffsetMask);
  if (inside && last != 0) {
    unsigned char len[2] = {};
    inside = channel_read_at(channel, last, reinterpret_cast<char*>(len), 2) == 2 &&
             uint64_t{last} + 2 + le_u16(len, 0) <= size;
  }
  if (!inside) fatal_error(kErrFileHeader, channel_name(channel), kCheckCutShort);
}

// A text whose first line ends in '^' is kept, without the '^'.
StringVector cache_if_marked(int slot, StringVector text) {
  std::string_view t = vec_view(text);
  size_t eol = t.find('\n');
  size_t first = eol == std::string_view::npos ? t.size() : eol;
  if (first == 0 || t[first - 1] != '^') return text;
  std::string kept(t.substr(0, first - 1));
  kept.append(t.substr(first));
  vec_free_temp(text);
  StringVector var = 0;
  if (kept.size() <= kLongestSmall) cat_assign_flagged(&var, {vec_borrow(kept)});
  else cat_assign(&var, {vec_borrow(kept)}, CatHeap::Far);
  g_msg.table[slot] = kMsgCached | var;
  if (slot >= kMsgResident) g_msg.page_dirty = true;
  return var;
}

}  // namespace

MessageState& msg_state() { return g_msg; }

IndexedFileHeader indexed_file_header(int channel, int entry_size) {
  unsigned char b[kHeaderSize];
  int check = 0;
  auto failed = [&](bool bad) {
    ++check;
    if (bad) fatal_error(kErrFileHeader, channel_name(channel), check);
  };
  failed(channel_read_at(channel, 0, reinterpret_cast<char*>(b), kHeaderSize) != kHeaderSize);
  failed(std::memcmp(b, "\xFFZQC", 4) != 0);
  failed(b[8] != 0);
  failed(b[9] < 100 || b[9] > 102);
  IndexedFileHeader h;
  h.index_offset = le_u32(b, 12);
  h.entries = le_u16(b, 16);
  h.index_size = le_u16(b, 18);
  h.byte10 = b[10];
  h.byte11 = b[11];
  failed(static_cast<uint32_t>(h.index_size) != static_cast<uint32_t>(entry_size) * h.entries);
  return h;
}

uint16_t msg_index_load(uint32_t*& table, int channel, bool allocate, uint16_t first, uint16_t count) {
  IndexedFileHeader h = header_check(channel);
  uint16_t n = h.entries;
  if (count == 0) count = n > first ? static_cast<uint16_t>(n - first) : 0;
  if (allocate) {
    size_t bytes = (count ? count : 1) * 4u;
    table = static_cast<uint32_t*>(heap_alloc(kHeapFar, static_cast<uint32_t>(bytes)));
    if (!table) fatal_error(kErrFarBlock, static_cast<long>(bytes));
  }
  std::memset(table, 0, count * 4u);
  // Only entries that the index holds are read; the rest stay 0.
  uint32_t have = first < n ? std::min<uint32_t>(count, n - first) : 0;
  std::string raw(have * 4u, '\0');
  size_t got = channel_read_at(channel, uint64_t{h.index_offset} + first * 4u, raw.data(), raw.size());
  for (uint32_t k = 0; k < got / 4; ++k) table[k] = le_u32(raw.data(), 4 * k) & ~kMsgCached;
  return n;
}

void msgfile_header(int channel, uint8_t* byte10, uint8_t* byte11) {
  IndexedFileHeader h = header_check(channel);
  if (byte10) *byte10 = h.byte10;
  if (byte11) *byte11 = h.byte11;
}

StringVector msg_read_text(uint32_t offset, int channel, bool expand) {
  std::string text;
  read_record(offset, channel, text);
  StringVector t = text.empty() ? 0 : vec_copy(text);
  if (expand && g_msg.expand_key_refs) t = g_msg.expand_key_refs(t);
  return t;
}

StringVector msg_text(uint16_t n) {
  if (!g_msg.table || g_msg.channel == 0) return 0;
  int slot = message_slot(n);
  if (slot == 0 || slot >= kMsgSlots) return 0;
  uint32_t& entry = g_msg.table[slot];
  if ((entry & kMsgCached) == 0 && (entry & kMsgVariant) != 0) entry = resolve_variant(entry);
  if (entry == 0) return 0;
  if (entry & kMsgCached) return static_cast<StringVector>(entry & 0xFFFF);
  return cache_if_marked(slot, msg_read_text(entry & kMsgOffsetMask, g_msg.channel, true));
}

StringVector text_line(uint16_t n, int k) {
  StringVector t = msg_text(n);
  std::string_view rest = vec_view(t);
  for (; k > 0; --k) {
    size_t eol = rest.find('\n');
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
  }
  StringVector line = vec_copy(rest.substr(0, rest.find('\n')));
  vec_free_temp(t);
  return line;
}

void msg_cache_free(int first, int count) {
  if (!g_msg.table) return;
  int end = count == 0 ? kMsgSlots : std::min(first + count, kMsgSlots);
  for (int s = first < 0 ? 0 : first; s < end; ++s) {
    if ((g_msg.table[s] & kMsgCached) == 0) continue;
    StringVector h = static_cast<StringVector>(g_msg.table[s] & 0xFFFF);
    strfree({&h});
    g_msg.table[s] = 0;
  }
}

void msg_cache_reset() {
  msg_cache_free(0, kMsgResident);
  if (g_msg.page_dirty) msg_cache_free(kMsgResident, kMsgResident);
  g_msg.page_base = 0;
  g_msg.page_dirty = false;
}

void msg_table_free() {
  if (g_msg.table) free_(g_msg.table);
  g_msg.table = nullptr;
}

void strfree_ten() {
  for (MessageVariant& v : g_msg.variants) {
    if (v.name) strfree({&v.name});
    v = MessageVariant{};
  }
  g_msg.variants_known = g_msg.variants_used = 0;
}

void msg_open(int channel) {
  msg_cache_reset();
  g_msg.channel = channel;
  g_msg.entries = 0;
  if (channel != g_msg.size_checked) g_msg.size_checked = 0;
  if (channel == 0) return;
  if (g_msg.size_checked != channel) size_check(channel);
  g_msg.size_checked = channel;
  if (!g_msg.table) {
    g_msg.table = static_cast<uint32_t*>(heap_alloc(kHeapFar, kMsgSlots * 4u));
    if (!g_msg.table) fatal_error(kErrFarBlock, kMsgSlots * 4);
    std::memset(g_msg.table, 0, kMsgSlots * 4u);
  }
  g_msg.entries = msg_index_load(g_msg.table, channel, false, 0, kMsgResident);
}

namespace {

// The position of name in message 0's NUL-separated list, or -1.
int variant_position(std::string_view names, std::string_view name) {
  int k = 0;
  while (!names.empty()) {
    size_t nul = names.find('\0');
    if (equal_nocase(names.substr(0, nul), name)) return k;
    if (nul == std::string_view::npos) break;
    names.remove_prefix(nul + 1);
    ++k;
  }
  return -1;
}

}  // namespace

void msg_load(int channel, StringVector variant_list) {
  msg_open(channel);
  strfree_ten();
  std::string list = vec_take(variant_list);
  std::string names;
  if (g_msg.table && channel) read_record(g_msg.table[0] & kMsgOffsetMask, channel, names);
  if (!g_msg.table || !channel || g_msg.table[0] == 0) names.clear();
  size_t at = 0;
  while (at <= list.size() && g_msg.variants_known < kMsgVariants) {
    size_t colon = list.find(':', at);
    std::string_view name = std::string_view(list).substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    at = colon == std::string::npos ? list.size() + 1 : colon + 1;
    if (!name.empty() && name[0] == '?') {
      if (!string_functions_state().dbcs) continue;
      name.remove_prefix(1);
    }
    int k = name.empty() ? -1 : variant_position(names, name);
    if (k < 0) continue;
    MessageVariant& v = g_msg.variants[g_msg.variants_known++];
    cat_assign_flagged(&v.name, {vec_borrow(name)});
    v.index = static_cast<uint16_t>(k);
  }
  g_msg.variants_used = g_msg.variants_known;
  dates_names_from_messages();
}

int msg_set_variants(int channel, int count) {
  int before = g_msg.variants_used;
  g_msg.variants_used = count < 0 ? 0 : std::min(count, g_msg.variants_known);
  msg_open(channel);
  return before;
}

int msg_variants() { return g_msg.variants_used; }
int msg_file_open() { return g_msg.channel != 0 ? 1 : 0; }

void msg_shutdown() {
  msg_cache_reset();
  msg_table_free();
  strfree_ten();
  g_msg.channel = 0;
  g_msg.entries = 0;
  g_msg.size_checked = 0;
}

}  // namespace zq
