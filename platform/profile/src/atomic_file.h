// Whole-file reads and crash-safe whole-file replacement.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kobel::profile {

// What reading a file found.
enum class ReadResult {
    ok,       // the text is in the output
    missing,  // no file of that name
    failed,   // exists but could not be read (permissions, a directory, too large)
};

// The directory part of `path` ("." for a bare name, "/" for a name at the root).
std::string directoryOf(const std::string& path);

// Reads the file at `path` into `text`.
ReadResult readWholeFile(const std::string& path, std::string& text);

// Replaces the file at `path` by `text` so that a crash at any moment leaves either the
// old file whole or the new one: a temporary file created exclusively beside it,
// written, flushed to disk, renamed over the old name, and the directory flushed.
// False on failure, with errno set; the old file is then untouched.
bool replaceFileAtomically(const std::string& path, const std::string& text);

// Creates the file at `path` holding `text`, refusing (EEXIST) when the name exists, so
// that a file made meanwhile by another process is never replaced.
bool createFileExclusively(const std::string& path, const std::string& text);

// Tests only: called after the temporary file is on disk and before the rename, with the
// temporary file's path.  An empty function removes the hook.
void setBeforeRenameHookForTesting(std::function<void(const std::string& tempPath)> hook);

}  // namespace kobel::profile
