#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json/json.h"

namespace crl::link {

// The number is used inside the programs, the name on the wire. Never renumber.
enum class MessageType : std::uint8_t {
  Hello = 0,
  Heartbeat = 1,
  TransportSync = 2,
  ClipSaved = 3,
  MixdownReady = 4,
  MarkersChanged = 5,
  AutomationRequest = 6,
  AutomationResponse = 7,
  Unknown = 8,  // every unrecognised type name; never valid on the wire
};

enum class TransportAction : std::int32_t { Play = 0, Stop = 1, Seek = 2 };

// One message inside a program. The envelope on the wire carries id, type, sender and payload;
// `connection` never crosses it: the endpoint stamps received messages with the connection they
// came in on, and a message sent with a connection other than 0 is written only on that one, so
// that an answer never reaches a client that did not ask.
struct LinkMessage {
  std::string id;
  MessageType type = MessageType::Unknown;
  std::string sender;
  platform::Json payload = platform::Json::MakeObject();
  std::uint64_t connection = 0;
};

// "Hello" ... "AutomationResponse"; "Unknown" for any other number.
std::string_view MessageTypeName(MessageType type);
// Exact, case-sensitive; Unknown for every other text.
MessageType ParseMessageType(std::string_view name);

// The envelope as one compact JSON line ending in a single "\n". The JSON writer escapes line
// feeds inside strings, so the line never holds a raw one before its end.
std::string EncodeLinkMessage(const LinkMessage& message);

// Checks one line (without its terminator) and fills `out`. On failure returns false and, when
// `error` is given, the reason: the JSON reader's text, "link message is not an object", "link
// protocol or version does not match" or "link message has invalid required fields". Without
// `out` the result is false with no reason. `out->connection` is left alone.
bool DecodeLinkMessage(std::string_view line, LinkMessage* out, std::string* error = nullptr);

// "action" ("play", "stop" or "seek"; any value but Play and Seek is "stop"), "positionTicks"
// as a signed integer and "rate" as a floating-point number.
platform::Json MakeTransportSyncPayload(TransportAction action, std::int64_t positionTicks,
                                        double rate);

}  // namespace crl::link
