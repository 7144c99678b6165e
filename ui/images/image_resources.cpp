#include "ui/images/image_resources.h"

#include <mutex>
#include <unordered_map>

namespace crl::ui {
namespace {

struct ResourceTable {
  std::mutex mutex;
  std::unordered_map<uint16_t, std::shared_ptr<const std::vector<uint8_t>>> entries;
};

ResourceTable& Table() {
  static ResourceTable table;
  return table;
}

}  // namespace

void EmbedImageResource(uint32_t id, std::vector<uint8_t> bytes) {
  auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  ResourceTable& t = Table();
  std::lock_guard lock(t.mutex);
  t.entries[static_cast<uint16_t>(id & 0xFFFFu)] = std::move(shared);
}

std::shared_ptr<const std::vector<uint8_t>> FindImageResource(uint32_t id) {
  ResourceTable& t = Table();
  std::lock_guard lock(t.mutex);
  const auto it = t.entries.find(static_cast<uint16_t>(id & 0xFFFFu));
  return it == t.entries.end() ? nullptr : it->second;
}

}  // namespace crl::ui
