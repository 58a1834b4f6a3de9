// CreateDirectoryCommand, CopyFileCommand, WriteFileCommand over GBK paths.
//
// Paths are runtime texts (GBK) with "\" or "/" between folders; they are
// converted to UTF-8 file names only here, at the file system.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "frame/values.h"

namespace qelto::commands {

// Creates the one folder named; its parent must exist. False when it exists already.
bool createDirectory(std::string_view path);

// Copies a regular file with its permission bits, replacing the target. The
// copy is written beside the target and renamed over it, so a failed copy
// leaves an existing target as it was and a running program can be replaced.
bool copyFile(std::string_view source, std::string_view target);

// Creates or empties the file and writes the parts one after the other.
// An empty name, an open failure or a write error gives false (whatever was
// written stays).
bool writeFile(std::string_view name, std::span<const std::span<const std::uint8_t>> parts);

// Command routines: CreateDirectoryCommand (text path) -> bool;
// CopyFileCommand (text source; text target) -> bool;
// WriteFileCommand (text file name; byte set...) -> bool.
void CreateDirectoryCommand(TypedValue* result, int argCount, TypedValue* args);
void CopyFileCommand(TypedValue* result, int argCount, TypedValue* args);
void WriteFileCommand(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
