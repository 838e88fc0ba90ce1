// CAT: the assignment of up to 15 joined strings to a variable or to a new
// temporary, reusing the variable's block in place when the result fits.
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/strings/vstore.h"
#include "runtime/strings/vstore_state.h"

namespace zq {

using namespace vstore;

namespace {

constexpr int kMaxSources = 15;

struct Piece {
  StringVector h;
  const char* data;
  uint32_t length;
  uint32_t offset;  // where it goes in the result
};

// One CAT call: the destination, the noted sources and the mode.
struct Cat {
  StringVector* dest = nullptr;
  StringVector d = 0;              // destination handle when it can be reused
  VectorDescriptor* dd = nullptr;  // its descriptor
  uint32_t old_length = 0;         // L
  uint32_t capacity = 0;           // B
  bool append = false;             // the first source is the destination itself
  bool reuse = false;              // the destination's block may take the result
  bool fits = true;
  bool has_inside = false;         // some source lies inside the destination's characters
  int moving_inside = -1;          // the one inside source that must move, copied first
  StringVector temp_dest = 0;      // a temporary found in the variable, consumed at the end
  Piece piece[kMaxSources];
  int count = 0;
  uint32_t total = 0;              // the running length
  int kind = kHeapNear;            // heap asked for
  bool reserve_marker = false;
  uint16_t reserve = 0;
};

void note_destination(Cat& c, StringVector* dest, const CatSource*& src, const CatSource* end) {
  c.dest = dest;
  if (!dest || *dest == 0) return;
  StringVector h = *dest;
  uint8_t t = type_of(h);
  if (t == kVecTypeFree) return;  // a stale handle: the variable counts as empty
  if (is_temp(t)) {
    c.temp_dest = h;  // a caller's fault: never write into a temporary's characters
    return;
  }
  c.d = h;
  c.dd = desc_slot(h);
  c.old_length = c.dd->length;
  c.capacity = c.dd->data && c.dd->data != empty_text() ? heap_block_size(c.dd->data) : 0;
  c.reuse = true;
  if (src != end && src->h == h) {
    c.append = true;
    c.total = c.old_length;
    ++src;
  }
}

// A source whose characters lie inside the destination's: keep reuse only
// while at most one of them has to move.
void note_inside(Cat& c, int i) {
  const Piece& p = c.piece[i];
  const char* base = c.dd->data;
  if (p.length == 0 || p.data < base || p.data >= base + c.old_length) return;
  c.has_inside = true;
  if (p.offset == 0 && p.data == base) return;  // already where it belongs
  if (c.moving_inside >= 0) c.reuse = false;
  c.moving_inside = i;
}

void note_sources(Cat& c, const CatSource* src, const CatSource* end) {
  int n = 0;
  for (const CatSource* s = src; s != end && s->h < kFirstMarker; ++s) ++n;
  if (n > kMaxSources) fatal_error(kErrJoinTooMany);
  for (int i = 0; i < n; ++i) {
    StringVector h = src[i].h;
    if (h != 0 && type_of(h) == kVecTypeFree) {
      out_write("\n CAT freetp2 vector argument zeroed");
      h = 0;
    }
    Piece& p = c.piece[c.count++];
    p.h = h;
    if (h) {
      const VectorDescriptor* d = desc_slot(h);
      p.data = d->data;
      p.length = d->length;
    } else {
      p.data = empty_text();
      p.length = 0;
    }
    p.offset = c.total;
    c.total += p.length;
    if (c.reuse) note_inside(c, c.count - 1);
  }
  if (c.total + 2 > c.capacity) c.fits = false;
}

void choose_mode(Cat& c) {
  if (!c.reuse) return;
  bool want_far = c.kind != kHeapNear;
  bool is_far = *type_slot(c.d) & kVecFarBit;
  if (want_far != is_far) c.reuse = false;
  if (!c.fits && (c.has_inside || !c.append)) c.reuse = false;
}

void release_sources(const Cat& c) {
  for (int i = 0; i < c.count; ++i)
    if (is_temp(type_of(c.piece[i].h))) vec_free_temp(c.piece[i].h);
  if (c.temp_dest) vec_free_temp(c.temp_dest);
}

void copy_sources(const Cat& c, char* base) {
  if (c.moving_inside >= 0) {
    const Piece& p = c.piece[c.moving_inside];
    std::memmove(base + p.offset, p.data, p.length);
  }
  for (int i = 0; i < c.count; ++i) {
    const Piece& p = c.piece[i];
    if (i == c.moving_inside || p.length == 0 || p.data == base + p.offset) continue;
    std::memmove(base + p.offset, p.data, p.length);
  }
  base[c.total] = '\0';
}

[[noreturn]] void fail(const Cat& c, const char* what, uint32_t value, ErrorNumber<"si"> error, uint32_t size) {
  out_printf(what, value);
  for (int i = 0; i < c.count; ++i)
    out_printf("\nlen=%d,arg=%.*s", c.piece[i].length, static_cast<int>(c.piece[i].length), c.piece[i].data);
  fatal_error(error, heap_name(c.kind), size);
}

void trace_result(const Cat& c, StringVector h, bool in_place) {
  const RuntimeConfig& cfg = rt_config();
  if (cfg.trace_level == 2000) {
    ++g_state.counters.cats;
    if (in_place) ++g_state.counters.fastcats;
  }
  if (c.dest && c.dest == cfg.watch_variable)
    trace_line("\nCAT Modifying %lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(c.dest)));
  if (h != 0 && h == cfg.watch_vector)
    trace_line("cat assignment to vector %d,len=%d,data=%.*s\n", h, vec_length(h), vec_length(h), vec_data(h));
}

StringVector cat_in_place(Cat& c) {
  char* base = c.dd->data;
  copy_sources(c, base);
  c.dd->length = static_cast<uint16_t>(c.total);
  release_sources(c);
  if (c.capacity - c.total > kShrinkIdle) {
    int kind = heap_kind_of(base);
    if (void* q = heap_realloc(kind ? kind : c.kind, base, c.total + 1)) c.dd->data = static_cast<char*>(q);
  }
  trace_result(c, c.d, true);
  return c.d;
}

StringVector cat_to_temp(Cat& c) {
  uint32_t size = c.total + 1;
  bool far = false;
  char* p = size <= 0xFFFF ? static_cast<char*>(store_alloc(c.kind, size, &far)) : nullptr;
  if (!p) fail(c, "\ntemp alloc=%d", size, kErrOutOfMemory, size);
  copy_sources(c, p);
  release_sources(c);
  StringVector h = alloc_t2();
  *desc_slot(h) = VectorDescriptor{static_cast<uint16_t>(c.total), p};
  *type_slot(h) = far ? kVecTempFar : kVecTempNear;
  trace_result(c, h, false);
  return h;
}

// A new block, or the appended destination's block resized.
StringVector cat_to_block(Cat& c) {
  uint32_t extra = c.reserve_marker && c.old_length == 0 ? c.reserve : 1;
  if (extra == 0) extra = 1;  // the NUL always needs its byte
  uint32_t size = c.total + extra;
  bool resize = c.reuse && c.append;
  char* p = nullptr;
  if (size <= 0xFFFF)
    p = static_cast<char*>(resize ? store_realloc(c.kind, c.dd->data, size) : store_alloc(c.kind, size));
  if (!p) fail(c, "\nnormal extralen=%d", extra, resize ? kErrStringGrow : kErrOutOfMemory, size + 2);
  if (c.append && !resize) std::memcpy(p, c.dd->data, c.old_length);
  copy_sources(c, p);
  release_sources(c);
  StringVector h = c.d;
  if (h && !resize && c.dd->data && c.dd->data != empty_text()) store_free(c.dd->data);
  if (!h) h = alloc_t2();
  *desc_slot(h) = VectorDescriptor{static_cast<uint16_t>(c.total), p};
  *type_slot(h) = block_is_far(p, c.kind) ? kVecPermFar : kVecPermNear;
  *c.dest = h;
  trace_result(c, h, false);
  return h;
}

// The quick way's view of one source: its descriptor (null for handle 0) and
// type; false when the whole way must take it (a released handle, a value
// that is no handle, or characters inside the variable's own).
inline bool quick_source(StringVector h, uintptr_t base, uint32_t old_length, const VectorDescriptor*& sd,
                         uint8_t& type) {
  sd = nullptr;
  type = 0;
  if (h == 0) return true;
  if (h >= kFirstMarker || (type = type_of(h)) == kVecTypeFree) return false;
  sd = desc_slot(h);
  return reinterpret_cast<uintptr_t>(sd->data) - base >= old_length;
}

inline void quick_copy(char*& at, const VectorDescriptor* sd) {
  if (!sd) return;
  std::memmove(at, sd->data, sd->length);
  at += sd->length;
}

// A result that needs a new block: the block of total characters and the
// NUL, or null when the whole way must take it (an append, whose block
// grows; a reserve; a block that has room but would shrink; a result too
// long for a block, or no memory, which the whole way reports).
inline char* quick_new_block(const char* base, uint32_t total, bool append, CatHeap heap, int kind, bool* far) {
  bool reserve = heap == CatHeap::NearReserve || heap == CatHeap::FarReserve;
  if (append || reserve || total + 2 <= heap_block_size(base) || total + 1 > 0xFFFF) return nullptr;
  return static_cast<char*>(store_alloc(kind, total + 1, far));
}

// The common assignment done at once: a permanent variable in the heap
// asked for, the sources outside its characters (or the variable itself
// first, appended to), and nothing watched or counted; the result goes into
// the variable's block when it fits without shrinking it, else into a new
// block that replaces it. False, with nothing changed, sends the call the
// whole way, which does the same in those cases.
inline bool cat_quick(StringVector* dest, const CatSource* src, const CatSource* end, CatHeap heap,
                      StringVector& result) {
  StringVector d = dest ? *dest : 0;
  bool near = static_cast<uint16_t>(heap) & 1;
  if (d == 0 || type_of(d) != (near ? kVecPermNear : kVecPermFar)) return false;
  const RuntimeConfig& cfg = rt_config();
  if (cfg.trace_level == 2000 || cfg.watch_vector == d || cfg.watch_variable == dest) return false;
  VectorDescriptor* dd = desc_slot(d);
  char* base = dd->data;
  uint32_t old_length = dd->length, total = 0;
  bool append = src != end && src->h == d;
  if (append) {
    total = old_length;
    ++src;
  }
  if (end - src > kMaxSources || !base || base == empty_text()) return false;
  // Every source checked before anything changes.
  const VectorDescriptor* sds[kMaxSources];
  uint8_t temps = 0;
  auto from = reinterpret_cast<uintptr_t>(base);
  for (const CatSource* s = src; s != end; ++s) {
    const VectorDescriptor*& sd = sds[s - src];
    uint8_t t;
    if (!quick_source(s->h, from, old_length, sd, t)) return false;
    total += sd ? sd->length : 0;
    temps |= t & kVecTempBit;
  }
  char* block = base;
  bool far = false;
  if (!quick_fits(base, total)) {
    block = quick_new_block(base, total, append, heap, near ? kHeapNear : kHeapFar, &far);
    if (!block) return false;
  }
  char* at = block + (append ? old_length : 0);
  for (const CatSource* s = src; s != end; ++s) quick_copy(at, sds[s - src]);
  *at = '\0';
  // Temporaries are consumed once every source is in place; then the old
  // block goes.
  if (temps)
    for (const CatSource* s = src; s != end; ++s) vec_free_temp(s->h);
  if (block != base) {
    store_free(base);
    dd->data = block;
    *type_slot(d) = far ? kVecPermFar : kVecPermNear;
  }
  dd->length = static_cast<uint16_t>(at - block);
  result = d;
  return true;
}

// A variable with no value yet given one source (with a reserve or not),
// as the whole way would: a block of the source's length and the extra
// bytes (the reserve, else the NUL's), a new handle, the source consumed
// when it is a temporary. False, with nothing changed, sends the call on
// (the whole way also reports a block that cannot be had).
inline bool first_value_quick(StringVector* dest, const CatSource* src, CatHeap heap, uint16_t reserve,
                              StringVector& result) {
  StringVector h = src->h;
  if (!dest || *dest != 0 || h == 0 || h >= kFirstMarker) return false;
  uint8_t* ht = type_slot(h);
  if (!ht || *ht == kVecTypeFree) return false;
  const RuntimeConfig& cfg = rt_config();
  if (cfg.trace_level == 2000 || cfg.watch_variable == dest || cfg.watch_vector != 0) return false;
  const VectorDescriptor* sd = desc_slot(h);
  bool near = static_cast<uint16_t>(heap) & 1;
  bool reserving = heap == CatHeap::NearReserve || heap == CatHeap::FarReserve;
  uint32_t size = sd->length + (reserving && reserve ? reserve : 1u);
  int kind = near ? kHeapNear : kHeapFar;
  bool far = false;
  char* p = size <= 0xFFFF ? static_cast<char*>(store_alloc(kind, size, &far)) : nullptr;
  if (!p) return false;
  uint16_t length = sd->length;
  if (length <= 32) copy_short(p, sd->data, length);
  else std::memcpy(p, sd->data, length);
  p[length] = '\0';
  if (*ht & kVecTempBit) vec_free_temp(h);
  StringVector d = take_handle();  // nothing is watched: alloc_t2 without its trace
  *desc_in_section(d) = VectorDescriptor{length, p};
  *type_slot(d) = far ? kVecPermFar : kVecPermNear;
  *dest = d;
  result = d;
  return true;
}

[[gnu::noinline]] StringVector cat(StringVector* dest, std::initializer_list<CatSource> sources, CatHeap heap,
                                   uint16_t reserve, bool flagged) {
  Cat c;
  c.kind = (static_cast<uint16_t>(heap) & 1) ? kHeapNear : kHeapFar;
  if (flagged && !rt_config().msoft) c.kind = kHeapSmall;
  c.reserve_marker = heap == CatHeap::NearReserve || heap == CatHeap::FarReserve;
  c.reserve = reserve;
  const CatSource* src = sources.begin();
  note_destination(c, dest, src, sources.end());
  note_sources(c, src, sources.end());
  if (!dest) return cat_to_temp(c);
  choose_mode(c);
  if (c.reuse && c.fits) return cat_in_place(c);
  return cat_to_block(c);
}

}  // namespace

CatSource::CatSource(const char* literal) : h(vec_literal(literal)) {}

namespace vstore {

StringVector copy_appended(char* to, const char* from, uint32_t n, StringVector d) {
  std::memcpy(to, from, n);
  return d;
}

}  // namespace vstore

StringVector cat_first_at_once(StringVector* dest, const CatSource* source, CatHeap heap, uint16_t reserve) {
  StringVector done;
  return first_value_quick(dest, source, heap, reserve, done) ? done : 0;
}

StringVector cat_assign_whole(StringVector* dest, std::initializer_list<CatSource> sources, CatHeap heap,
                              uint16_t reserve) {
  StringVector done;
  if (cat_quick(dest, sources.begin(), sources.end(), heap, done)) return done;
  return cat(dest, sources, heap, reserve, false);
}

StringVector cat_assign_flagged(StringVector* dest, std::initializer_list<CatSource> sources,
                                CatHeap heap, uint16_t reserve) {
  return cat(dest, sources, heap, reserve, true);
}

}  // namespace zq
