#pragma once

#include <cstdint>
#include <memory>

namespace crl::gpu::soft {

class Fence;
class Resource;

// What stands in for the system's shared (NT) handles: process-wide numbers that keep the
// object they name alive until closed. Numbers are never reused, so a stale number opens
// nothing. 0 is the null handle.
using SharedHandle = std::uint64_t;

SharedHandle CreateSharedHandle(std::shared_ptr<Resource> resource);
SharedHandle CreateSharedHandle(std::shared_ptr<Fence> fence);
// Null when the number is closed, unknown or names the other kind of object.
std::shared_ptr<Resource> OpenSharedResource(SharedHandle handle);
std::shared_ptr<Fence> OpenSharedFence(SharedHandle handle);
// False when the number is not open.
bool CloseSharedHandle(SharedHandle handle);
// How many handles are open, for tests that look for leaks.
std::uint64_t OpenSharedHandleCount();

}  // namespace crl::gpu::soft
