#pragma once
// Root's powers for tests that need them only over things of their own (mounts, network
// namespaces): without root, a user namespace of the process's own gives them.

#include <string>

namespace testsupport {

// Root of the machine itself, who may also take on any other user's id; root inside a user
// namespace is not.
bool isRealRoot();

// Whether the kernel gives this user a user namespace (tried in a child process).
bool userNamespacesAllowed();

// Makes this process root (euid 0) over a user namespace and a mount namespace of its own, unless
// it is root already; must be called while the process has one thread. Empty on success, else
// why not. Calling it again does nothing.
std::string becomeRoot();

// Binds every entry of folder `from`, apart from `skip`, into the existing folder `into`:
// folders and files over empty ones of the same name, symbolic links copied.
std::string mirrorFolder(const std::string& from, const std::string& into, const std::string& skip);

// Gives the folder `path` an empty, writable content of its own in this mount namespace: its
// parent is shown through a mirror that holds a new folder in its place. Empty on success, else
// why not.
std::string privateFolder(const std::string& path);

}  // namespace testsupport
