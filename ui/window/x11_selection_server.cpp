#include "ui/window/x11_selection_server.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/clipboard/clipboard_formats.h"

namespace crl::ui {
namespace {

// The largest piece written at once; smaller where the server takes smaller requests.
constexpr std::size_t kLargestPiece = 256 * 1024;

void WriteProperty(xcb_connection_t* c, uint32_t window, uint32_t property, uint32_t type,
                   uint8_t format, std::size_t units, const void* data) {
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, format,
                      static_cast<uint32_t>(units), data);
}

}  // namespace

uint32_t AnswerProperty(const xcb_selection_request_event_t* request) {
  return request->property == XCB_NONE ? request->target : request->property;
}

void NotifyRequestor(xcb_connection_t* connection, const xcb_selection_request_event_t* request,
                     uint32_t property) {
  xcb_selection_notify_event_t n{};
  n.response_type = XCB_SELECTION_NOTIFY;
  n.time = request->time;
  n.requestor = request->requestor;
  n.selection = request->selection;
  n.target = request->target;
  n.property = property;
  xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&n));
  xcb_flush(connection);
}

X11SelectionServer::X11SelectionServer(xcb_connection_t* connection, Intern intern)
    : connection_(connection), intern_(std::move(intern)) {
  targetsAtom_ = intern_("TARGETS");
  timestampAtom_ = intern_("TIMESTAMP");
  multipleAtom_ = intern_("MULTIPLE");
  incrAtom_ = intern_("INCR");
  atomPairAtom_ = intern_("ATOM_PAIR");
  // A piece goes out in one ChangeProperty request, whose header needs room too.
  const std::size_t largestRequest =
      static_cast<std::size_t>(xcb_get_maximum_request_length(connection_)) * 4;
  pieceBytes_ = std::clamp<std::size_t>(largestRequest, 2048, kLargestPiece + 1024) - 1024;
}

void X11SelectionServer::Offer(std::shared_ptr<const platform::ClipboardFormats> formats,
                               uint32_t time) {
  auto offer = std::make_shared<Offered>();
  offer->formats = formats;
  offer->time = time;
  for (const auto& [name, bytes] : *formats)
    offer->targets[intern_(name)] = {formats, &bytes};
  if (auto text = formats->find(platform::kUtf8TextFormat); text != formats->end()) {
    offer->targets[intern_("UTF8_STRING")] = {formats, &text->second};
  }
  std::lock_guard lock(mutex_);
  offered_ = std::move(offer);
}

void X11SelectionServer::Withdraw() {
  std::lock_guard lock(mutex_);
  offered_.reset();
}

uint32_t X11SelectionServer::OfferTime() {
  std::lock_guard lock(mutex_);
  return offered_ ? offered_->time : 0;
}

std::shared_ptr<const X11SelectionServer::Offered> X11SelectionServer::Current() {
  std::lock_guard lock(mutex_);
  return offered_;
}

void X11SelectionServer::Answer(const xcb_selection_request_event_t* r,
                                std::chrono::milliseconds pieceTimeout) {
  DropStale();
  const uint32_t property = AnswerProperty(r);
  const std::shared_ptr<const Offered> offer = Current();
  // A request stamped before the selection was ours asks for what another program offered.
  const bool current =
      offer && (r->time == XCB_CURRENT_TIME || X11TimeNotBefore(r->time, offer->time));
  const bool given =
      current && (r->target == multipleAtom_
                      ? ConvertMultiple(*offer, r->requestor, property, pieceTimeout)
                      : Convert(*offer, r->requestor, property, r->target, pieceTimeout));
  NotifyRequestor(connection_, r, given ? property : XCB_NONE);
}

bool X11SelectionServer::Convert(const Offered& offer, uint32_t requestor, uint32_t property,
                                 uint32_t target, std::chrono::milliseconds pieceTimeout) {
  if (target == targetsAtom_) {
    std::vector<uint32_t> targets{targetsAtom_, timestampAtom_, multipleAtom_};
    for (const auto& [atom, data] : offer.targets)
      targets.push_back(atom);
    WriteProperty(connection_, requestor, property, XCB_ATOM_ATOM, 32, targets.size(),
                  targets.data());
    return true;
  }
  if (target == timestampAtom_) {
    WriteProperty(connection_, requestor, property, XCB_ATOM_INTEGER, 32, 1, &offer.time);
    return true;
  }
  const auto it = offer.targets.find(target);
  if (it == offer.targets.end()) return false;
  const platform::ClipboardBytes& bytes = *it->second.bytes;
  if (bytes.size() <= pieceBytes_) {
    WriteProperty(connection_, requestor, property, target, 8, bytes.size(), bytes.data());
    return true;
  }
  // INCR: the size (a lower bound, as the protocol allows, for data past 4 GiB), then the
  // pieces as the requestor deletes each one.
  const auto size = static_cast<uint32_t>(
      std::min<std::size_t>(bytes.size(), std::numeric_limits<uint32_t>::max()));
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection_, requestor, XCB_CW_EVENT_MASK, &mask);
  WriteProperty(connection_, requestor, property, incrAtom_, 32, 1, &size);
  Transfer& transfer = transfers_[{requestor, property}];
  transfer.data = it->second;
  transfer.type = target;
  transfer.sent = 0;
  transfer.deadline = std::chrono::steady_clock::now() + pieceTimeout;
  return true;
}

bool X11SelectionServer::ConvertMultiple(const Offered& offer, uint32_t requestor,
                                         uint32_t property,
                                         std::chrono::milliseconds pieceTimeout) {
  // The property names pairs of a target and the property to answer it in.
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection_,
      xcb_get_property(connection_, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
      nullptr);
  if (!reply) return false;
  std::vector<uint32_t> pairs;
  if (reply->format == 32) {
    const auto* words = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    pairs.assign(words, words + xcb_get_property_value_length(reply) / 4 / 2 * 2);
  }
  std::free(reply);
  if (pairs.empty()) return false;
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    const bool given = pairs[i] != multipleAtom_ && pairs[i + 1] != XCB_NONE &&
                       Convert(offer, requestor, pairs[i + 1], pairs[i], pieceTimeout);
    if (!given) pairs[i + 1] = XCB_NONE;
  }
  WriteProperty(connection_, requestor, property, atomPairAtom_, 32, pairs.size(), pairs.data());
  return true;
}

bool X11SelectionServer::Continue(const xcb_property_notify_event_t* e,
                                  std::chrono::milliseconds pieceTimeout) {
  const auto it = transfers_.find({e->window, e->atom});
  if (it == transfers_.end()) return false;
  // New values are our own pieces arriving; a deletion asks for the next one.
  if (e->state != XCB_PROPERTY_DELETE) return true;
  Transfer& t = it->second;
  const platform::ClipboardBytes& bytes = *t.data.bytes;
  const std::size_t count = std::min(pieceBytes_, bytes.size() - t.sent);
  WriteProperty(connection_, e->window, e->atom, t.type, 8, count, bytes.data() + t.sent);
  t.sent += count;
  t.deadline = std::chrono::steady_clock::now() + pieceTimeout;
  if (count == 0) {
    // The empty piece ends the transfer.
    transfers_.erase(it);
    Unwatch(e->window);
  }
  xcb_flush(connection_);
  DropStale();
  return true;
}

void X11SelectionServer::DropStale() {
  const auto now = std::chrono::steady_clock::now();
  for (auto it = transfers_.begin(); it != transfers_.end();) {
    if (it->second.deadline >= now) {
      ++it;
      continue;
    }
    const uint32_t requestor = it->first.first;
    it = transfers_.erase(it);
    Unwatch(requestor);
  }
}

void X11SelectionServer::Unwatch(uint32_t requestor) {
  for (const auto& [key, transfer] : transfers_) {
    if (key.first == requestor) return;
  }
  const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
  xcb_change_window_attributes(connection_, requestor, XCB_CW_EVENT_MASK, &none);
  xcb_flush(connection_);
}

}  // namespace crl::ui
