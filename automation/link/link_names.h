#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace crl::link {

// 64-bit FNV-1a over the bytes.
std::uint64_t Fnv1a64(std::string_view bytes);

// 16 lower-case hexadecimal digits with leading zeros.
std::string Hex16(std::uint64_t value);

// The user part of a socket name: FNV-1a of the user id as decimal text.
std::uint64_t UserIdHash();

// "crl-link-" + the user hash + "-" + the nonce hash, each as 16 lower-case hexadecimal digits:
// the same length whatever the nonce.
std::string LinkSocketFileName(std::string_view sessionNonce);

// The socket's full path: the file name in the per-user runtime folder, which is chosen from the
// user id alone, never from the environment (an MCP host may start the bridge without
// XDG_RUNTIME_DIR). Empty when there is no safe runtime folder.
std::string MakePipeName(std::string_view sessionNonce);

}  // namespace crl::link
