#pragma once

#include <cstddef>
#include <string>

// Whole-file replace: the new contents go to a temporary file beside the target, which is
// flushed to disk and then renamed over it, so that a reader sees the old file or the new one,
// never a part. On failure the target is left as it was and reason says why.
//
// - The target must be a regular file or not exist; anything else (a folder, a pipe, a device)
//   is refused before it is opened. An existing target must be writable by this process, as for
//   writing it in place; its mode and owner carry over to the new file.
// - A link at the target stays a link: the file it leads to is replaced, or created when the link
//   leads nowhere yet (its folder must exist).
// - Temporaries that an earlier replace of the same target left behind when its process died are
//   removed; those of a process still running are left alone.
bool ofReplaceFile(const std::string& target, const void* data, std::size_t size, std::string& reason);

// The same, with the contents of the regular file at source. A source that is no regular file is
// refused without waiting on it.
bool ofReplaceFileWithCopy(const std::string& source, const std::string& target, std::string& reason);
