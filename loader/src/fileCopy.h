#pragma once

#include <string>

// Replaces target with a copy of source in one step: the bytes go to a hidden temporary file in
// target's folder, which is then renamed over target, so a reader sees the old file or the new
// one, never a part. On failure target is left as it was and error says why.
bool replaceWithCopy(const std::string& source, const std::string& target, std::string& error);
