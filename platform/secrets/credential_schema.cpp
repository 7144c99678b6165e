#include "platform/secrets/credential_schema.h"

namespace crl::platform {

const SecretSchema* CredentialSchema() {
  static const SecretSchema schema = [] {
    SecretSchema built{};
    built.name = "org.corlane.Credential";
    built.flags = SECRET_SCHEMA_NONE;
    built.attributes[0] = {kCredentialTargetAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    built.attributes[1] = {kCredentialUserAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return built;
  }();
  return &schema;
}

}  // namespace crl::platform
