#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "project/animation/copy_on_write.h"

namespace rhv::project {

// A contiguous array held by value whose copies share one block until one of them changes.
// Records that hold curves and key lists are copied whole on every detach and by every undo
// snapshot; sharing the block makes those copies a reference count, however many keys there
// are. Reading never detaches; every mutator detaches first, so a copy that another thread
// reads (an immutable snapshot) is never written through.
//
// Read it like a const std::vector; change it through the few mutators below or through
// Edit(), which hands out the private vector.
template <typename T>
class CowArray {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using const_iterator = const T*;
  using iterator = const T*;
  using const_reference = const T&;
  using reference = const T&;

  CowArray() = default;
  CowArray(std::initializer_list<T> items) { Assign(std::vector<T>(items)); }
  CowArray(std::vector<T> items) { Assign(std::move(items)); }  // NOLINT: converting on purpose

  CowArray& operator=(std::vector<T> items) {
    Assign(std::move(items));
    return *this;
  }
  CowArray& operator=(std::initializer_list<T> items) {
    Assign(std::vector<T>(items));
    return *this;
  }

  size_type size() const { return items_ ? items_->size() : 0; }
  bool empty() const { return size() == 0; }
  // What the block has room for, for estimates of the memory a record holds.
  size_type capacity() const { return items_ ? items_->capacity() : 0; }
  const T* data() const { return items_ ? items_->data() : nullptr; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  const T& operator[](size_type index) const { return (*items_)[index]; }
  const T& front() const { return items_->front(); }
  const T& back() const { return items_->back(); }

  // The private vector, copied first when another array shares it. Valid until the next
  // change of this array.
  std::vector<T>& Edit() { return DetachShared(items_); }

  void push_back(const T& item) { Edit().push_back(item); }
  // Drops this array's reference; copies that share the block keep it.
  void clear() { items_.reset(); }

  // True when both arrays read the same block (a copy not yet changed).
  bool SharesStorageWith(const CowArray& other) const {
    return items_ != nullptr && items_ == other.items_;
  }

  // Element by element with T's own equality, so floats compare as floats (a NaN is unequal
  // even to itself, shared block or not).
  friend bool operator==(const CowArray& a, const CowArray& b) {
    if (a.size() != b.size()) return false;
    for (size_type i = 0; i < a.size(); ++i) {
      if (!(a[i] == b[i])) return false;
    }
    return true;
  }

 private:
  void Assign(std::vector<T> items) {
    if (items.empty()) {
      items_.reset();
    } else {
      items_ = std::make_shared<std::vector<T>>(std::move(items));
    }
  }

  // Null while empty, so empty arrays (most curves have no keys) allocate nothing.
  std::shared_ptr<std::vector<T>> items_;
};

}  // namespace rhv::project
