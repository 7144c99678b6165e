#pragma once

#include <glib-object.h>

namespace crl::platform {

// The type of a libsecret SecretService proxy that refuses every prompt the Secret Service asks
// for (unlocking a keyring, creating one, confirming access): the operation that needed it fails
// instead, and no window ever opens on the user's screen on our behalf.
GType RefusingSecretServiceType();

}  // namespace crl::platform
