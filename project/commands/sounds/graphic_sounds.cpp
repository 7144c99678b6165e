#include "project/commands/sounds/graphic_sounds.h"

#include <deque>
#include <mutex>
#include <set>
#include <utility>

namespace rhv::project {
namespace {

// A deque keeps every record where it is as more arrive, so looked-up pointers stay valid.
struct Table {
  std::mutex mutex;
  std::deque<GraphicSound> sounds;
};

Table& TheTable() {
  static Table table;
  return table;
}

const GraphicSound* FindLocked(const Table& table, std::string_view id) {
  for (const GraphicSound& sound : table.sounds) {
    if (sound.id == id) return &sound;
  }
  return nullptr;
}

}  // namespace

bool RegisterGraphicSounds(std::vector<GraphicSound> sounds) {
  Table& table = TheTable();
  const std::lock_guard lock(table.mutex);
  std::set<std::string_view> seen;
  for (const GraphicSound& sound : sounds) {
    if (sound.id.empty() || FindLocked(table, sound.id) != nullptr ||
        !seen.insert(sound.id).second) {
      return false;
    }
  }
  for (GraphicSound& sound : sounds)
    table.sounds.push_back(std::move(sound));
  return true;
}

const GraphicSound* FindRegisteredGraphicSound(std::string_view id) {
  Table& table = TheTable();
  const std::lock_guard lock(table.mutex);
  return id.empty() ? nullptr : FindLocked(table, id);
}

}  // namespace rhv::project
