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

// A table of `entries` values of T (indexes 0 .. entries - 1), owned.
template <class T>
class EngineTable {
 public:
  EngineTable() = default;
  ~EngineTable() { release(); }
  EngineTable(const EngineTable&) = delete;
  EngineTable& operator=(const EngineTable&) = delete;
  // Moved whole: an overlay questionnaire sets the caller's tables aside.
  EngineTable(EngineTable&& o) noexcept : data_(o.data_), size_(o.size_) {
    o.data_ = nullptr;
    o.size_ = 0;
  }
  EngineTable& operator=(EngineTable&& o) noexcept {
    if (this != &o) {
      release();
      data_ = o.data_;
      size_ = o.size_;
      o.data_ = nullptr;
      o.size_ = 0;
    }
    return *this;
  }

  void allocate(int entries, TableHeap heap) {
    release();
    if (entries < 1) entries = 1;
    data_ = static_cast<T*>(engine_block(heap, static_cast<uint64_t>(entries) * sizeof(T)));
    size_ = entries;
  }
  void release() {
    engine_block_free(data_);
    data_ = nullptr;
    size_ = 0;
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
  }
  T& operator[](int i) {
    if (i >= 0 && i < size_) return data_[i];
    scratch_ = T{};
    return scratch_;
  }
  const T* data() const { return data_; }

 private:
  T* data_ = nullptr;
  int size_ = 0;
  T scratch_{};
};

}  // namespace zq
