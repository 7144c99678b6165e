#pragma once

#include <memory>
#include <type_traits>

namespace rhv::project {

// Whether `handle` is the only owner of its record, so that the record may be written in place.
//
// use_count() alone is not enough: it is a relaxed load. When a worker has just dropped the last
// other reference to a record it was reading, the relaxed load may well see the count it left,
// but it orders none of the worker's reads before the writes that follow, and the writer races
// with a reader it has already outlived. So the check takes a reference of its own and lets it
// go again. Both are read-modify-writes of the count, and letting go of a reference is an
// acquire-release operation (it has to be, for the last owner to free the record safely); it
// reads the latest count, which every other owner's release left behind. When the answer is
// "alone", everything other owners did with the record before letting go therefore happens
// before the caller's first write.
template <typename T>
bool IsSoleOwner(const std::shared_ptr<T>& handle) {
  if (!handle) return false;
  long count = 0;
  {
    const std::shared_ptr<T> probe = handle;
    count = probe.use_count();
  }
  return count == 2;
}

// The record behind `handle`, private to it: copied first unless the handle is its sole owner;
// an empty handle gets a new default record. Records reached through a pointer to const are
// still written here, which is sound because the document only ever makes them as mutable
// objects (make_shared of the plain type), never as const ones; the const keeps readers, and
// writers that skipped this function, from writing into a record that snapshots share.
template <typename T>
std::remove_const_t<T>& DetachShared(std::shared_ptr<T>& handle) {
  using Record = std::remove_const_t<T>;
  if (!handle) {
    handle = std::make_shared<Record>();
  } else if (!IsSoleOwner(handle)) {
    handle = std::make_shared<Record>(*handle);
  }
  return const_cast<Record&>(*handle);
}

}  // namespace rhv::project
