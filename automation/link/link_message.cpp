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

// The envelope's members in the order the JSON writer puts them (by key), so that the pieces
// read exactly as the envelope object would be written.
EncodedLinkMessage EncodeLinkMessagePieces(const LinkMessage& message) {
  const auto text = [](std::string_view value) {
    return platform::Json(std::string(value)).Dump(0);
  };
  EncodedLinkMessage pieces;
  pieces.head = "{\"id\":" + text(message.id) + ",\"payload\":";
  pieces.payload = message.payload.Dump(0);
  pieces.tail = ",\"protocol\":" + text(kProtocol) + ",\"sender\":" + text(message.sender) +
                ",\"type\":" + text(MessageTypeName(message.type)) + ",\"version\":1}\n";
  return pieces;
}

std::string EncodeLinkMessage(const LinkMessage& message) {
  const EncodedLinkMessage pieces = EncodeLinkMessagePieces(message);
  std::string line;
  line.reserve(pieces.head.size() + pieces.payload.size() + pieces.tail.size());
  line.append(pieces.head).append(pieces.payload).append(pieces.tail);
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
  if (id.empty() || sender.empty() || type == MessageType::Unknown ||
      envelope.Member("payload").Kind() != platform::JsonKind::kObject) {
    return fail("link message has invalid required fields");
  }
  out->id = std::move(id);
  out->type = type;
  out->sender = std::move(sender);
  out->payload = envelope.TakeMember("payload");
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
