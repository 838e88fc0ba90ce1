// The string vector store: every text of the system is a StringVector, a
// 16-bit handle of a descriptor (length, characters) in this store.
//
// Handles 1..65535 lie in 64 sections of 1024 slots; 0 is the empty string.
// A slot's type byte says whether its characters lie in a far-heap block (bit
// 0), whether it is a temporary (bit 2) and whether a temporary owns its block
// (bit 1). Temporaries are the results of string functions; the routine that
// receives one consumes it. Permanent vectors belong to one string variable
// and are released with strfree (or by StrVar's destructor).
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zq {

using StringVector = uint16_t;

constexpr int kVecSections = 64;
constexpr int kVecSectionSlots = 1024;
constexpr int kVecFreeStack = 29;

// Type bytes.
constexpr uint8_t kVecTypeFree = 0x00;
constexpr uint8_t kVecFarBit = 0x01;
constexpr uint8_t kVecOwnedBit = 0x02;
constexpr uint8_t kVecTempBit = 0x04;
constexpr uint8_t kVecFresh = 0xFC;     // temporary, borrowed, near
constexpr uint8_t kVecTempNear = 0xFE;  // temporary owning a near block
constexpr uint8_t kVecTempFar = 0xFF;   // temporary owning a far block
constexpr uint8_t kVecPermNear = 0xF8;  // permanent, near block
constexpr uint8_t kVecPermFar = 0xF9;   // permanent, far block

struct VectorDescriptor {
  uint16_t length = 0;    // number of characters (any byte values)
  char* data = nullptr;   // the characters; a NUL follows those that CAT built
};

// The marker that ends a CAT source list: which heap, and whether a reserve
// of spare bytes follows.
enum class CatHeap : uint16_t {
  Near = 0xFFFF,
  Far = 0xFFFE,
  NearReserve = 0xFFFD,
  FarReserve = 0xFFFC,
};

class StrVar;

// One CAT source: a handle, a string variable, or a literal text, which
// behaves as a borrowed temporary. Only a value typed as a handle is taken
// as one: any other integer (a count, a character, a literal 0) is refused,
// so write StringVector{n} where a number really is a handle.
struct CatSource {
  StringVector h;
  template <class T>
    requires std::same_as<T, StringVector>
  CatSource(T v) : h(v) {}
  template <class T>
    requires(std::integral<T> && !std::same_as<T, StringVector>)
  CatSource(T) = delete;
  CatSource(const StrVar& v);
  CatSource(const char* literal);
};

struct StringsState;
StringsState& strings_state();
// Releases every section and forgets every handle (tests).
void strings_reset();

// ---- Raw accessors (never release anything) ----
StringVector alloc_t2();
uint16_t vec_length(StringVector h);
char* vec_data(StringVector h);
char* vec_near_data(StringVector h);   // run-time error 7 when the characters are far
uint8_t vec_type(StringVector h);
VectorDescriptor* vec_descriptor(StringVector h);
StringVector vec_literal(const char* text);      // borrowed temporary, no copy
StringVector vec_literal_far(const char* text);
StringVector vec_set_temp_owned(StringVector h);
// Sets the type byte of a slot in use: FIELD makes a slot from alloc_t2 a
// permanent view (0xF8) of a record buffer with it.
void vec_set_type(StringVector h, uint8_t type);
StringVector highest_handle();

// The characters as a view, without releasing (valid until the vector changes).
std::string_view vec_view(StringVector h);

// ---- Conveniences for C++ code over the store ----
// A borrowed temporary over characters that outlive its use (no copy).
StringVector vec_borrow(std::string_view text);
// A new owned temporary holding a copy of the text (far heap).
StringVector vec_copy(std::string_view text);
// The characters of h as a std::string; h is released when it is a temporary.
std::string vec_take(StringVector h);

// ---- Release ----
void release_vector(StringVector h);
uint8_t vec_free_temp(StringVector h);
void vector_stack_flush();
void strfree(std::initializer_list<StringVector*> variables);
// strfree of one variable.
void strfree_var(StringVector* variable);
void strfree_far(std::initializer_list<StringVector*> variables);
void vstr_release_list(std::initializer_list<StringVector*> variables);

// ---- Assignment ----
// A variable's first value from one source done at once; 0, with nothing
// changed, when the call must go the whole way.
StringVector cat_first_at_once(StringVector* dest, const CatSource* source, CatHeap heap, uint16_t reserve);
// Every assignment, the common ones included.
StringVector cat_assign_whole(StringVector* dest, std::initializer_list<CatSource> sources, CatHeap heap,
                              uint16_t reserve);

// dest null: the result is a new temporary. At most 15 sources besides a
// destination that is appended to (run-time error 189). Inline (at the end
// of this file), so that a call's count of sources, known where it is
// written, picks its quick way without a dispatch.
inline StringVector cat_assign(StringVector* dest, std::initializer_list<CatSource> sources,
                               CatHeap heap = CatHeap::Near, uint16_t reserve = 0);
// The same with the block from the small heaps (unless MSOFT).
StringVector cat_assign_flagged(StringVector* dest, std::initializer_list<CatSource> sources,
                                CatHeap heap = CatHeap::Near, uint16_t reserve = 0);
inline StringVector cat_assign_far(StringVector* dest, std::initializer_list<CatSource> sources,
                                   CatHeap heap = CatHeap::Near, uint16_t reserve = 0) {
  return cat_assign(dest, sources, heap, reserve);
}

// ---- Arrays of numbers and strings ----
// element_size x (upper + 2) zero-filled bytes from the near heap; error 85.
void* dim_near_block(uint32_t element_size, int upper);
// byte_length zero-filled bytes from the far heap; error 86.
void* dim_far_block(uint32_t byte_length);
void near_free(void* p);
template <class T>
void dim_near(T*& p, int upper) {
  p = static_cast<T*>(dim_near_block(sizeof(T), upper));
}
// strfree every element 0..upper that is not 0, then free the array.
void vstr_array_free(StringVector*& array, int upper);
void vstr_array_free_far(StringVector*& array, int upper);

// ---- Diagnostics ----
// which: -2 far vectors only, -1 near only, 0 all.
void vector_dump(int which);
// The MEMLEAK listing of the handles still in use at shutdown, then every
// section released.
void vector_leak_report();

// The four allocation counters (counted at trace level 2000).
struct VecCounters {
  uint32_t mallocs = 0, cats = 0, frees = 0, fastcats = 0;
};
VecCounters& vec_counters();

// A string variable that owns its permanent vector and releases it when it
// goes. Assigning a temporary consumes it.
class StrVar {
 public:
  StrVar() = default;
  explicit StrVar(CatSource s) { cat_assign(&h_, {s}); }
  StrVar(const StrVar& other) { cat_assign(&h_, {other.h_}); }
  StrVar& operator=(const StrVar& other) {
    if (this != &other) cat_assign(&h_, {other.h_});
    return *this;
  }
  StrVar(StrVar&& other) noexcept : h_(other.h_) { other.h_ = 0; }
  StrVar& operator=(StrVar&& other) noexcept {
    if (this != &other) {
      clear();
      h_ = other.h_;
      other.h_ = 0;
    }
    return *this;
  }
  ~StrVar() { clear(); }

  StrVar& operator=(CatSource s) {
    cat_assign(&h_, {s});
    return *this;
  }
  StrVar& operator+=(CatSource s) {
    cat_assign(&h_, {h_, s});
    return *this;
  }

  // The permanent handle; string functions leave it alone.
  StringVector get() const { return h_; }
  explicit operator StringVector() const { return h_; }
  // The variable's address, for cat_assign and the other routines that take one.
  StringVector* addr() { return &h_; }

  std::string_view view() const { return vec_view(h_); }
  uint16_t length() const { return vec_length(h_); }
  bool empty() const { return vec_length(h_) == 0; }
  void clear() {
    if (h_) strfree_var(&h_);
  }

 private:
  StringVector h_ = 0;
};

inline CatSource::CatSource(const StrVar& v) : h(v.get()) {}

}  // namespace zq

#include "runtime/strings/vstore_quick.h"

namespace zq {

inline StringVector cat_assign(StringVector* dest, std::initializer_list<CatSource> sources, CatHeap heap,
                               uint16_t reserve) {
  if (sources.size() == 2) {
    if (StringVector d = vstore::append_at_once(dest, sources.begin(), heap)) return d;
  } else if (sources.size() == 1) {
    if (StringVector d = cat_first_at_once(dest, sources.begin(), heap, reserve)) return d;
  }
  return cat_assign_whole(dest, sources, heap, reserve);
}

}  // namespace zq
