#include "platform/secrets/refusing_secret_service.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

namespace crl::platform {
namespace {

constexpr char kRefusal[] = "prompting for the secret store is switched off";

GVariant* RefusePromptSync(SecretService*, SecretPrompt*, GCancellable*, const GVariantType*,
                           GError** error) {
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, kRefusal);
  return nullptr;
}

void RefusePromptAsync(SecretService* self, SecretPrompt*, const GVariantType*, GCancellable*,
                       GAsyncReadyCallback callback, gpointer userData) {
  g_task_report_new_error(self, callback, userData, reinterpret_cast<gpointer>(&RefusePromptAsync),
                          G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "%s", kRefusal);
}

GVariant* RefusePromptFinish(SecretService*, GAsyncResult* result, GError** error) {
  return static_cast<GVariant*>(g_task_propagate_pointer(G_TASK(result), error));
}

void InitClass(gpointer klass, gpointer) {
  auto* serviceClass = static_cast<SecretServiceClass*>(klass);
  serviceClass->prompt_sync = &RefusePromptSync;
  serviceClass->prompt_async = &RefusePromptAsync;
  serviceClass->prompt_finish = &RefusePromptFinish;
}

}  // namespace

GType RefusingSecretServiceType() {
  static const GType type = g_type_register_static_simple(
      SECRET_TYPE_SERVICE, "CrlRefusingSecretService", sizeof(SecretServiceClass), &InitClass,
      sizeof(SecretService), nullptr, static_cast<GTypeFlags>(0));
  return type;
}

}  // namespace crl::platform
