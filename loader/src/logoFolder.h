#pragma once

#include <string>

// The logo folder of the screen saver installed for the current user, ending in "/":
// "/Users/" + USER + "/Library/Screen Savers/Brennex-Orvellum.saver/Contents/Resources/public/images/logos/".
// Built anew at each call, so a change of USER shows at once.
std::string installedLogoFolder();

// USER, read at each call, or, when it is unset, the name of the process's user from the
// password database, looked up once per process (empty when that has no entry either).
std::string currentUserName();
