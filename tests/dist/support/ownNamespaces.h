#pragma once

#include <string>

// Puts this process, and everything it starts from then on, into a mount namespace of its own,
// and with ownNetwork into a network namespace whose only link, loopback, is down. As root
// that is all; any other user first gets a user namespace in which it is root, so that the same
// mounts work, and /Users can then be sandboxed too. Must run before the process has threads.
// Returns an empty text on success, else why it could not. Calling it again does nothing.
std::string enterOwnNamespaces(bool ownNetwork);

// Covers the folder with an empty tmpfs in this process's mount namespace only.
std::string hideFolder(const std::string& folder);
