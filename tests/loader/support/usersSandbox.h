#pragma once

#include <string>

// Gives this process, and everything it starts from then on, a private view of the file system
// in which /Users is an empty folder of its own, so the logo folder under "/Users/<user>/..."
// can be made and removed freely. The view is a new mount namespace whose root is a folder
// inside the test's temporary folder, with each top-level entry of the real root bound into it;
// nothing changes outside the namespace, and it ends with the last process in it.
// Without root, the process first becomes root of a user namespace of its own (see
// testsupport::becomeRoot). Needs ORVELLUM_TEST_TMP. Returns an empty text on success, else why it could not.
// Calling it again after success does nothing.
std::string enterUsersSandbox();
