#pragma once

#include <string>

namespace kit::files {

// Creates a new, empty file beside target, named after it and this process:
// ".<name>.<pid>-<serial>.tmp". Returns its descriptor, or -1 with errno set.
int createSiblingTemporary(const std::string& target, std::string& temporary);

// Removes the temporaries of target's name that a process which has ended left in target's
// folder, in this form or the older ".<name>~<pid>.<serial>". Those of a live process stay.
void removeOrphanedTemporaries(const std::string& target);

}  // namespace kit::files
