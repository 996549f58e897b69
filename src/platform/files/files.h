#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace chenglan {

// The GUI runtime's file commands. Paths are native (UTF-8) byte strings joined with "/".

// File attribute bits as the runtime numbers them.
inline constexpr int FileAttributeReadOnly = 1;
inline constexpr int FileAttributeHidden = 2;

// The directory of the running program, without a trailing "/"; empty when it cannot be told
// (a program directly in "/" counts as that too, so a non-empty result + "/name" is a path).
std::string GetRunDirectory();

// True when anything of that name exists: a file, a directory, or a dangling symbolic link.
bool FileExists(const std::string& path);

// Creates or replaces the file with exactly these bytes; false on any failure. The bytes go
// to a hidden temporary name beside it first and are renamed over the path only when all of
// them are written, so a half-written file never stands under the name.
bool WriteBytesToFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Sets the file's attributes to the value given. Linux has no hidden flag: a file is hidden
// when its name begins with a dot, so hidden succeeds for such a name and fails for any other
// (the name is never changed behind the caller's back). Read-only maps to the write
// permission bits; the other bits have no Linux counterpart and are ignored.
bool ChangeFileAttributes(const std::string& path, int attributes);

} // namespace chenglan
