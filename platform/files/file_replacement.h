#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace crl::platform {

// Replacing files so that a crash or power loss never leaves a half-written target: new content
// goes to a temporary file beside the target, is flushed, and takes the target's place in one
// rename. Where the content changes, the previous content is first kept as a ".bak" backup.
// A symbolic link standing at a temporary or backup name is replaced, never written through.

// Renames `source` over `target` after flushing it, then flushes the folder so the rename
// survives a power loss. False when the target is a folder or the rename fails (for example
// across file systems); the source then stays where it was.
bool MoveReplaceFile(const std::filesystem::path& source, const std::filesystem::path& target);

// Copies a regular file to `target` (creating missing folders, keeping the permission bits) and
// flushes the copy. A copy whose flush fails stays, and the result is false.
bool CopyFileFlushed(const std::filesystem::path& source, const std::filesystem::path& target);

// Puts `bytes` at `target`. Unchanged content leaves the target and its backup untouched;
// changed content first refreshes the backup (no change without one), itself through a temporary
// copy and a rename, so that the backup too is always whole. Each call writes its own temporary
// files, so concurrent writes of one target cannot mix their bytes: the last rename wins whole.
// Temporary files that a killed write leaves are the target's, for RemoveStaleTemporaries.
bool WriteFileWithBackup(const std::filesystem::path& target, std::string_view bytes);

// For callers that wrote their own temporary file: the same steps as WriteFileWithBackup from
// the flush on, with the backup at `backup`.
bool CommitTemporaryFile(const std::filesystem::path& temporary,
                         const std::filesystem::path& target, const std::filesystem::path& backup);

// Makes `target` a copy of `source` (restoring a file from its backup) through a temporary
// copy ("<target>.recovery-<hex>.tmp", which RemoveStaleTemporaries recognises) and one rename.
// The source is never changed.
bool ReplaceFileWithCopy(const std::filesystem::path& source, const std::filesystem::path& target);

// Keeps a flushed copy of `source` under the first of `names` at which nothing stands, and never
// replaces anything: the copy is made once under a temporary name beside `owner` (one that
// RemoveStaleTemporaries(owner) recognises) and then takes the free name whole, so a name never
// holds a cut-off copy. A name that something took meanwhile is passed over. Returns the name
// used; empty, with no temporary left, when every name is taken or the copy fails.
std::filesystem::path CopyFileToFreeName(const std::filesystem::path& source,
                                         std::span<const std::filesystem::path> names,
                                         const std::filesystem::path& owner);

}  // namespace crl::platform
