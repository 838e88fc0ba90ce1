// The string vector store: handles, sections, the free-handle stack and the
// release routines.
#include "runtime/strings/vstore.h"

#include <cstdarg>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/platform/trace.h"
#include "runtime/strings/vstore_state.h"
#include "runtime/strings/vstr.h"

namespace zq {

namespace vstore {

StringsState g_state;

void trace_line(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  out_vprintf(format, ap);
  va_end(ap);
  trace_pause();
}

void* store_alloc(int kind, uint32_t size) {
  void* p = heap_alloc(kind, size);
  if (p && counting()) ++g_state.counters.mallocs;
  return p;
}

void* store_realloc(int kind, void* p, uint32_t size) {
  void* q = heap_realloc(kind, p, size);
  if (q && counting()) ++g_state.counters.mallocs;
  return q;
}

void store_free(void* p) {
  if (counting()) ++g_state.counters.frees;
  free_(p);
}

bool make_owned_temp(uint32_t len, StringVector* h, char** chars) {
  if (len + 1 > 0xFFFF) return false;
  bool far;
  char* p = static_cast<char*>(store_alloc(kHeapFar, len + 1, &far));
  if (!p) return false;
  p[len] = '\0';
  *h = alloc_t2();
  VectorDescriptor* d = desc_slot(*h);
  d->length = static_cast<uint16_t>(len);
  d->data = p;
  *type_slot(*h) = far ? kVecTempFar : kVecTempNear;
  *chars = p;
  return true;
}

void release_section(int sec) {
  store_free(g_state.types[sec]);
  store_free(g_state.desc_blocks[sec]);
  g_state.desc_blocks[sec] = nullptr;
  g_state.types[sec] = nullptr;
  g_state.descs[sec] = nullptr;
  g_state.use[sec] = 0;
  g_state.scan_from[sec] = 0;
}

StringVector new_owned_temp(uint32_t len, char** chars) {
  *chars = empty_text();
  if (len == 0) return 0;
  StringVector h = 0;
  if (!make_owned_temp(len, &h, chars)) fatal_error(kErrOutOfMemory, heap_name(kHeapFar), len + 1);
  return h;
}

}  // namespace vstore

using namespace vstore;

namespace {

int section_of(StringVector h) { return (h - 1) >> kSlotShift; }
int slot_of(StringVector h) { return (h - 1) & kSlotMask; }

// Gives a slot back to its section for good; the last one frees the section.
void drop_from_section(StringVector h) {
  int sec = section_of(h);
  if (--g_state.use[sec] == 0) {
    release_section(sec);
    return;
  }
  g_state.types[sec][slot_of(h)] = kVecTypeFree;
  uint16_t slot = static_cast<uint16_t>(slot_of(h));
  if (slot < g_state.scan_from[sec]) g_state.scan_from[sec] = slot;
}

// Slots that name a handle: the last slot of the last section would be 65536.
unsigned section_slots(int sec) { return sec == kVecSections - 1 ? kVecSectionSlots - 1 : kVecSectionSlots; }

unsigned long scanned_bytes() { return g_state.bytes_scanned; }
unsigned long retrieved_handles() { return g_state.stack_retrieves; }

// Heap blocks are only 4-byte aligned: the descriptors (which hold a
// pointer) start at the first suitably aligned byte of their block.
void create_section(int sec) {
  constexpr uint32_t kAlign = alignof(VectorDescriptor);
  heaps_state().bytes_scanned = scanned_bytes;  // for the shutdown audit
  heaps_state().stack_retrieves = retrieved_handles;
  g_state.types[sec] = static_cast<uint8_t*>(dim_far_block(kVecSectionSlots));
  void* block = dim_far_block(kVecSectionSlots * sizeof(VectorDescriptor) + kAlign - 1);
  auto at = (reinterpret_cast<uintptr_t>(block) + kAlign - 1) & ~uintptr_t{kAlign - 1};
  g_state.desc_blocks[sec] = block;
  g_state.descs[sec] = reinterpret_cast<VectorDescriptor*>(at);
  g_state.scan_from[sec] = 0;
}

// The first free slot of the first section with room (the stack is empty).
StringVector scan_for_slot() {
  for (int sec = 0; sec < kVecSections; ++sec) {
    unsigned slots = section_slots(sec);
    if (g_state.use[sec] >= slots) continue;
    if (!g_state.types[sec]) create_section(sec);
    uint8_t* types = g_state.types[sec];
    unsigned from = g_state.scan_from[sec];
    auto* p = from < slots ? static_cast<uint8_t*>(std::memchr(types + from, 0, slots - from)) : nullptr;
    if (rt_config().heap_checks)
      g_state.bytes_scanned += static_cast<uint32_t>((p ? p - types + 1 : slots) - from);
    if (!p) {
      trace_line("\noffset is -1,section=%d", sec);
      continue;
    }
    unsigned slot = static_cast<unsigned>(p - types);
    g_state.scan_from[sec] = static_cast<uint16_t>(slot + 1);
    ++g_state.use[sec];
    auto h = static_cast<StringVector>(sec * kVecSectionSlots + slot + 1);
    if (h > g_state.highest) g_state.highest = h;
    return h;
  }
  fatal_error(kErrStringHandles, kVecSections * kVecSectionSlots - 1);
}

bool watched(StringVector h) { return h != 0 && rt_config().watch_vector == h; }

// Frees the characters of a variable's vector and releases its slot.
void strfree_one(StringVector* var) {
  StringVector h = *var;
  if (h == 0) return;
  *var = 0;
  uint8_t t = type_of(h);
  if (is_temp(t)) {
    VectorDescriptor* d = desc_slot(h);
    trace_line("\nstrfree of type 2, content=%.*s", d->length, d->data);
    vec_free_temp(h);
    return;
  }
  if (t != 0) {
    char* p = desc_slot(h)->data;
    if (p && p != empty_text()) store_free(p);
  }
  release_vector(h);
}

}  // namespace

StringsState& strings_state() { return g_state; }

void strings_reset() {
  for (int sec = 0; sec < kVecSections; ++sec) {
    // After heaps_reset the tables are gone with their heap: only forget them.
    void* p = g_state.types[sec];
    if (p && (heap_kind_of(p) != 0 || heaps_state().msoft_blocks.count(p))) release_section(sec);
  }
  g_state = StringsState{};
}

// ---- Raw accessors ----

namespace vstore {

StringVector take_handle_scan() {
  if (g_state.stacked == 0) return scan_for_slot();
  StringVector h = g_state.stack[--g_state.stacked];
  if (rt_config().heap_checks) ++g_state.stack_retrieves;
  uint8_t t = *type_slot(h);
  if (t != kVecTypeFree) {
    out_printf("\nalloc_t2 of used vector type=%x,vector=%d", t, h);
    trace_line("\nstack_vectors left=%d", g_state.stacked);
  }
  return h;
}

}  // namespace vstore

StringVector alloc_t2() {
  StringVector h = take_handle();
  *type_slot(h) = kVecFresh;
  *desc_slot(h) = VectorDescriptor{0, empty_text()};
  if (watched(h)) trace_line("alloc_t2 vector %d, stackv=%d\n", h, g_state.stacked);
  return h;
}

uint16_t vec_length(StringVector h) {
  if (h == 0) return 0;
  VectorDescriptor* d = desc_slot(h);
  return d ? d->length : 0;
}

char* vec_data(StringVector h) {
  if (h == 0) return empty_text();
  VectorDescriptor* d = desc_slot(h);
  return d && d->data ? d->data : empty_text();
}

char* vec_near_data(StringVector h) {
  if (type_of(h) & kVecFarBit) fatal_error(kErrFarString, h, ErrArg::pointer(vec_data(h)));
  return vec_data(h);
}

uint8_t vec_type(StringVector h) { return type_of(h); }

VectorDescriptor* vec_descriptor(StringVector h) { return h == 0 ? nullptr : desc_slot(h); }

StringVector vec_borrow(std::string_view text) {
  if (text.size() > 0xFFFF) fatal_error(kErrOutOfMemory, heap_name(kHeapNear), text.size());
  StringVector h = alloc_t2();
  VectorDescriptor* d = desc_slot(h);
  d->length = static_cast<uint16_t>(text.size());
  d->data = text.empty() ? empty_text() : const_cast<char*>(text.data());
  return h;
}

StringVector vec_literal(const char* text) { return vec_borrow(text ? text : ""); }

StringVector vec_literal_far(const char* text) {
  StringVector h = vec_literal(text);
  *type_slot(h) |= kVecFarBit;
  return h;
}

StringVector vec_set_temp_owned(StringVector h) {
  if (uint8_t* t = h ? type_slot(h) : nullptr) *t |= kVecOwnedBit | kVecTempBit;
  return h;
}

void vec_set_type(StringVector h, uint8_t type) {
  if (uint8_t* t = h ? type_slot(h) : nullptr) *t = type;
}

StringVector highest_handle() { return g_state.highest; }

std::string_view vec_view(StringVector h) { return {vec_data(h), vec_length(h)}; }

StringVector vec_copy(std::string_view text) {
  char* p;
  StringVector h = new_owned_temp(static_cast<uint32_t>(text.size()), &p);
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  return h;
}

std::string vec_take(StringVector h) {
  std::string s(vec_view(h));
  vec_free_temp(h);
  return s;
}

// ---- Release ----

void release_vector(StringVector h) {
  if (h == 0) return;
  if (watched(h)) trace_line("Release of vector %d,index=%d\n", h, slot_of(h));
  uint8_t* t = type_slot(h);
  if (!t || *t == kVecTypeFree) {
    // Stacking it a second time would hand the handle out twice.
    trace_line("\nduplicate release of vector = %d", h);
    return;
  }
  if (g_state.stacked < kVecFreeStack) {
    g_state.stack[g_state.stacked++] = h;
    *t = kVecTypeFree;
    return;
  }
  drop_from_section(h);
}

uint8_t vec_free_temp(StringVector h) {
  uint8_t t = type_of(h);
  if (!is_temp(t)) return t;
  VectorDescriptor* d = desc_slot(h);
  if (t & kVecOwnedBit) {
    store_free(d->data);
  } else {
    char* base = &string_functions_state().one_char[0][0];
    if (d->data >= base && d->data < base + sizeof string_functions_state().one_char)
      base[(d->data - base) & ~1] = '\0';
  }
  release_vector(h);
  return t;
}

void vector_stack_flush() {
  while (g_state.stacked > 0) drop_from_section(g_state.stack[--g_state.stacked]);
}

void strfree(std::initializer_list<StringVector*> variables) {
  for (StringVector* v : variables)
    if (v) strfree_one(v);
}

void strfree_var(StringVector* variable) { strfree_one(variable); }

void strfree_far(std::initializer_list<StringVector*> variables) { strfree(variables); }

void vstr_release_list(std::initializer_list<StringVector*> variables) {
  for (StringVector* v : variables) {
    if (!v || *v == 0) continue;
    release_vector(*v);
    *v = 0;
  }
}

VecCounters& vec_counters() { return g_state.counters; }

}  // namespace zq
