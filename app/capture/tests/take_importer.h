#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "media/probe/import_probe.h"
#include "platform/text/text_conversion.h"
#include "project/commands/edits.h"

namespace rhv::app::testing {

// The editor's transactional import as the tests need it: requests wait until Run, then each
// file is probed for real, and the import and the built command go into the history as one
// step under the request's label. The builder's refusal is kept in `error`.
class TakeImporter {
 public:
  explicit TakeImporter(EditorContext& editor) : editor_(editor) {
    editor_.SetTransactionalImportService(
        [this](std::vector<std::u16string> files, std::uint64_t binId, std::u16string label,
               EditorContext::ImportCommandBuilder build, EditorContext::ImportCompletion done,
               std::u16string) {
          pending_.push_back([=, this] { Import(files, binId, label, build, done); });
        });
  }
  TakeImporter(const TakeImporter&) = delete;
  TakeImporter& operator=(const TakeImporter&) = delete;

  bool Waiting() const { return !pending_.empty(); }
  std::size_t Count() const { return pending_.size(); }
  void Run() {
    auto queued = std::move(pending_);
    pending_.clear();
    for (const auto& import : queued) import();
  }

  std::u16string error;

 private:
  void Import(const std::vector<std::u16string>& files, std::uint64_t binId,
              const std::u16string& label, const EditorContext::ImportCommandBuilder& build,
              const EditorContext::ImportCompletion& done) {
    project::Project after = editor_.Project();
    std::vector<project::MediaItem> items;
    std::vector<std::uint64_t> ids;
    for (const std::u16string& file : files) {
      const media::MediaProbeResult probe = media::ProbeMedia(file);
      EXPECT_EQ(probe.error, "") << crl::platform::NarrowText(file);
      if (!probe.error.empty()) continue;
      items.push_back(after.AddMedia(probe.item, binId));
      ids.push_back(items.back().id);
    }
    std::shared_ptr<crl::Command<project::Project>> command = build(after, ids, error);
    if (command == nullptr) {
      done({});
      return;
    }
    auto step = std::make_unique<project::command_detail::ProjectEdit>(
        label,
        [items, command, binId](project::Project& project) {
          for (const project::MediaItem& item : items) project.AddMedia(item, binId);
          return command->Apply(project) ? project::command_detail::EditResult::Applied
                                         : project::command_detail::EditResult::Refused;
        },
        true);
    const bool applied = editor_.ExecuteCommand(std::move(step)) == crl::kCommandApplied;
    done(applied ? ids : std::vector<std::uint64_t>{});
  }

  EditorContext& editor_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace rhv::app::testing
