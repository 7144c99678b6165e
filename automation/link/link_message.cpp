#include "automation/link/link_message.h"

#include <array>

namespace crl::link {
namespace {

constexpr std::array<std::string_view, 8> kTypeNames = {
    "Hello",        "Heartbeat",      "TransportSync",     "ClipSaved",
    "MixdownReady", "MarkersChanged", "AutomationRequest", "AutomationResponse",
};

constexpr std::string_view kProtocol = "crl-link";

}  // namespace

std::string_view MessageTypeName(MessageType type) {
  const auto index = static_cast<std::size_t>(type);
  return index < kTypeNames.size() ? kTypeNames[index] : std::string_view("Unknown");
}

MessageType ParseMessageType(std::string_view name) {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
    if (kTypeNames[i] == name) return static_cast<MessageType>(i);
  }
  return MessageType::Unknown;
}

std::string EncodeLinkMessage(const LinkMessage& message) {
  platform::Json envelope = platform::Json::MakeObject();
  envelope.Set("protocol", std::string(kProtocol));
  envelope.Set("version", std::int64_t{1});
  envelope.Set("id", message.id);
  envelope.Set("type", std::string(MessageTypeName(message.type)));
  envelope.Set("sender", message.sender);
  envelope.Set("payload", message.payload);
  std::string line = envelope.Dump(0);
  line.push_back('\n');
  return line;
}

bool DecodeLinkMessage(std::string_view line, LinkMessage* out, std::string* error) {
  if (out == nullptr) return false;
  const auto fail = [error](std::string reason) {
    if (error != nullptr) *error = std::move(reason);
    return false;
  };
  platform::Json envelope;
  std::string parseError;
  if (!platform::Json::Parse(line, &envelope, &parseError) ||
      envelope.Kind() != platform::JsonKind::kObject) {
    return fail(parseError.empty() ? "link message is not an object" : parseError);
  }
  if (envelope.Member("protocol").StringOr("") != kProtocol ||
      envelope.Member("version").IntOr(0) != 1) {
    return fail("link protocol or version does not match");
  }
  std::string id = envelope.Member("id").StringOr("");
  const MessageType type = ParseMessageType(envelope.Member("type").StringOr(""));
  std::string sender = envelope.Member("sender").StringOr("");
  const platform::Json& payload = envelope.Member("payload");
  if (id.empty() || sender.empty() || type == MessageType::Unknown ||
      payload.Kind() != platform::JsonKind::kObject) {
    return fail("link message has invalid required fields");
  }
  out->id = std::move(id);
  out->type = type;
  out->sender = std::move(sender);
  out->payload = payload;
  return true;
}

platform::Json MakeTransportSyncPayload(TransportAction action, std::int64_t positionTicks,
                                        double rate) {
  const char* name = action == TransportAction::Play   ? "play"
                     : action == TransportAction::Seek ? "seek"
                                                       : "stop";
  platform::Json payload = platform::Json::MakeObject();
  payload.Set("action", name);
  payload.Set("positionTicks", positionTicks);
  payload.Set("rate", rate);
  return payload;
}

}  // namespace crl::link
