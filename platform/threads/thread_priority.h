#pragma once

namespace crl::platform {

// Each sets the scheduling priority of the calling thread only, relative to the priority the
// process started with. Results are ignored: lowering always succeeds, but raising needs
// CAP_SYS_NICE (or a generous RLIMIT_NICE), so an ordinary user's thread that has been lowered,
// or inherited a lowered priority from its creator, stays where it is.
void LowerThreadPriority();   // below normal: every background worker calls this first
void RaiseThreadPriority();   // above normal: threads that feed the interface directly
void NormalThreadPriority();  // back to the process's own priority

}  // namespace crl::platform
