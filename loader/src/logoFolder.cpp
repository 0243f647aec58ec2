#include "logoFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

std::string currentUserName() {
    if (const char* user = std::getenv("USER")) {
        return user;
    }
    // Without USER (started by a service manager, say) the password database names the user.
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr) {
        return entry->pw_name;
    }
    return std::string();
}

std::string installedLogoFolder() {
    return std::string("/Users/") + currentUserName() + "/Library/Screen Savers/" + "Brennex-Orvellum.saver" +
           "/Contents/Resources/public/images/logos/";
}
