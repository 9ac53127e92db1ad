// The temporary files and directories a new output is written into before
// it gets its name, where the file system has no unnamed files. Each carries
// a name only this tool uses (".tilekml-" and twelve hexadecimal digits,
// then ".tmp" for a file or ".tmp.d" for a directory), and its writer holds
// a write lock on it (on the file itself, or on the file "lock" inside the
// directory) for as long as it runs. A run killed before it could remove its
// temporary leaves it behind unlocked; the next run into that directory
// removes every such entry it can lock. Process ids mean nothing here: they
// are reused, and differ between machines sharing a directory.
#pragma once

#include <string>
#include <string_view>

namespace tilekml::layers {

inline constexpr std::string_view TEMPORARY_FILE_SUFFIX = ".tmp";
inline constexpr std::string_view TEMPORARY_DIRECTORY_SUFFIX = ".tmp.d";
inline constexpr std::string_view TEMPORARY_DIRECTORY_LOCK = "lock";

// A fresh temporary name with `suffix`, random so that no earlier run of
// this or another process holds it.
std::string temporaryName(std::string_view suffix);

// Whether `name` is one of the names temporaryName makes.
bool isTemporaryName(std::string_view name);

// Takes the writer's lock on the open file `fd` without waiting; false with
// errno when another open file holds it.
bool lockTemporary(int fd);

// Removes from the open directory `directory` every temporary of this tool
// that no running writer holds. Errors are ignored: whatever cannot be
// removed now is tried again by the next run.
void removeLeftTemporaries(int directory);

}  // namespace tilekml::layers
