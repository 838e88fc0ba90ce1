// The interview engine's word tables: zero-filled blocks of the run time's
// heaps, near (the first heap, at most 32764 bytes a block) or far (the
// second heap, at most 64996 bytes). A table that its heap cannot give, or
// that is larger than a block of its heap can be, is run-time error 85
// (near) or 86 (far): so a questionnaire's counts must keep every table of
// the engine's state within one block of its heap.
#pragma once

#include <cstdint>

namespace zq {

enum class TableHeap { Near, Far };

// The most bytes one block of each heap holds.
constexpr uint32_t kNearTableBytes = 32764;
constexpr uint32_t kFarTableBytes = 64996;

// A zero-filled block of `bytes`; run-time error 85 or 86 when it cannot be had.
void* engine_block(TableHeap heap, uint64_t bytes);
void engine_block_free(void* p);
// Raises 85 (near) or 86 (far) for a request of `bytes` when it is larger
// than one block of that heap; text tables check their handle arrays so.
void engine_block_check(TableHeap heap, uint64_t bytes);
// A number no change of any table has had before: each change of a table
// stamps it so, and what is made from a table (the jumps' index by
// position) is made again when the table's stamp is no longer its own.
uint64_t engine_table_stamp();

// A table of `entries` values of T (indexes 0 .. entries - 1), owned.
template <class T>
class EngineTable {
 public:
  EngineTable() = default;
  ~EngineTable() { release(); }
  EngineTable(const EngineTable&) = delete;
  EngineTable& operator=(const EngineTable&) = delete;
  // Moved whole: an overlay questionnaire sets the caller's tables aside.
  EngineTable(EngineTable&& o) noexcept : data_(o.data_), size_(o.size_), stamp_(o.stamp_) {
    o.data_ = nullptr;
    o.size_ = 0;
    o.stamp_ = engine_table_stamp();
  }
  EngineTable& operator=(EngineTable&& o) noexcept {
    if (this != &o) {
      release();
      data_ = o.data_;
      size_ = o.size_;
      stamp_ = o.stamp_;
      o.data_ = nullptr;
      o.size_ = 0;
      o.stamp_ = engine_table_stamp();
    }
    return *this;
  }

  void allocate(int entries, TableHeap heap) {
    release();
    if (entries < 1) entries = 1;
    data_ = static_cast<T*>(engine_block(heap, static_cast<uint64_t>(entries) * sizeof(T)));
    size_ = entries;
    stamp_ = engine_table_stamp();
  }
  void release() {
    engine_block_free(data_);
    data_ = nullptr;
    size_ = 0;
    stamp_ = engine_table_stamp();
  }
  int size() const { return size_; }
  bool allocated() const { return data_ != nullptr; }
  // Entries outside the table read as 0; writes outside it are dropped.
  // The engine checks the indexes it takes from answers and files before
  // it uses them (bound_check), so these guards only keep a fault from
  // reaching memory that is not the table's.
  T get(int i) const { return i >= 0 && i < size_ ? data_[i] : T{}; }
  void set(int i, T v) {
    if (i >= 0 && i < size_) data_[i] = v;
    stamp_ = engine_table_stamp();
  }
  // A write through the reference counts as a change made at the call.
  T& operator[](int i) {
    stamp_ = engine_table_stamp();
    if (i >= 0 && i < size_) return data_[i];
    scratch_ = T{};
    return scratch_;
  }
  const T* data() const { return data_; }
  uint64_t stamp() const { return stamp_; }

 private:
  T* data_ = nullptr;
  int size_ = 0;
  uint64_t stamp_ = 0;
  T scratch_{};
};

}  // namespace zq
