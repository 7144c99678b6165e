#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace crl::platform {

// Path forms. Paths are POSIX paths made from UTF-8; only '/' separates ('\' is an ordinary
// character of a name). A normal form keeps no trailing '/' except for the root itself.

// The form handed to the system's file calls: the absolute normal form (Linux needs no prefix
// for long paths). Empty for empty input.
std::filesystem::path LongPathForm(const std::filesystem::path& path);

// Absolute and lexically normal ("/a/b/.." is "/a"); relative paths are resolved against the
// current folder, or only normalised when that cannot be read. Empty for empty input.
std::filesystem::path MakeAbsolutePath(const std::filesystem::path& path);

// The path's text with '/' separators. Linux paths have no other separator, so the text comes
// back as it is: a '\' inside a name is part of the name and must not turn into a separator.
std::u16string ToForwardSlashes(const std::filesystem::path& path);

// The path a user means by typed or pasted text: trimmed, one pair of matching outer quotes
// dropped, made relative to `base` unless it starts with '/', and lexically normal. Empty when
// nothing but blanks and quotes was given, and for a text holding U+0000, which no file name can
// contain and at which the system's file calls would cut the path short.
std::filesystem::path PathFromText(std::u16string_view text, const std::filesystem::path& base);

// The path's text followed by `suffix`, with no separator between ("a.json" + ".bak").
std::filesystem::path AppendToPath(const std::filesystem::path& path, std::u16string_view suffix);

// The backup name of a file: its name with ".bak" appended.
std::filesystem::path BackupPathOf(const std::filesystem::path& path);

// `suffix` placed between the stem and the extension ("report.json" -> "report<suffix>.json"),
// or appended when the name has no extension.
std::filesystem::path InsertBeforeExtension(const std::filesystem::path& path,
                                            std::u16string_view suffix);

// The text with runs of '/' collapsed, "." dropped and each ".." taken away with the name
// before it, without consulting the file system or making it absolute; no trailing '/' except
// for the root.
std::u16string LexicallyNormalForm(std::u16string_view path);

}  // namespace crl::platform
