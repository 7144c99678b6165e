#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/context/editor_context.h"

namespace rhv::app {

// The names of the watched editor events in the order they were raised.
struct EditorEventLog {
  using Named = std::pair<EditorEvent, const char*>;

  std::vector<std::string> events;
  std::vector<EditorContext::Subscription> subscriptions;

  // By default the four events an applied edit raises.
  void Watch(EditorContext& context, std::initializer_list<Named> watched = {
                                         {EditorEvent::ProjectChanged, "document"},
                                         {EditorEvent::SelectionChanged, "selection"},
                                         {EditorEvent::SourceViewerChanged, "source"},
                                         {EditorEvent::ProgramViewerChanged, "program"}}) {
    for (const auto& [event, name] : watched) {
      subscriptions.push_back(
          context.Subscribe(event, [this, name = std::string(name)] { events.push_back(name); }));
    }
  }
};

}  // namespace rhv::app
