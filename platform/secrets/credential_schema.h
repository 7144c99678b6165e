#pragma once

#include <libsecret/secret.h>

namespace crl::platform {

// How credentials are stored in the Secret Service: items of this schema whose "target"
// attribute holds the target name and whose "user" attribute holds the user name, both UTF-8.
// Stored items depend on these names; they never change.
inline constexpr char kCredentialTargetAttribute[] = "target";
inline constexpr char kCredentialUserAttribute[] = "user";

const SecretSchema* CredentialSchema();

}  // namespace crl::platform
