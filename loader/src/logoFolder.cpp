#include "logoFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace {

std::string processUserName() {
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr) {
        return entry->pw_name;
    }
    return std::string();
}

}  // namespace

std::string currentUserName() {
    if (const char* user = std::getenv("USER")) {
        return user;
    }
    // Without USER (started by a service manager, say) the password database names the user.
    // It is asked once: the check runs every frame, and with LDAP each lookup is a service call.
    static const std::string fallback = processUserName();
    return fallback;
}

std::string installedLogoFolder() {
    return std::string("/Users/") + currentUserName() + "/Library/Screen Savers/" + "Brennex-Orvellum.saver" +
           "/Contents/Resources/public/images/logos/";
}
