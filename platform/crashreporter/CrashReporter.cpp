#include "CrashReporter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "CrashSignalHandler.h"

namespace {

std::string stateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return state;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "/tmp") + "/.local/state";
}

// mkdir -p; false when some part cannot be made.
bool makeFolders(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

}  // namespace

CrashReporter::CrashReporter(std::string databaseIdentifier, std::string appName, std::string version)
    : databaseIdentifier_(std::move(databaseIdentifier)), appName_(std::move(appName)), version_(std::move(version)) {
    folder_ = stateFolder() + "/" + databaseIdentifier_;
    if (!makeFolders(folder_)) {
        std::fprintf(stderr, "CrashReporter: couldn't create the report folder \"%s\"\n", folder_.c_str());
        return;
    }
    if (!crashreport::prepare(folder_.c_str(), appName_.c_str(), version_.c_str())) {
        std::fprintf(stderr, "CrashReporter: report folder or names too long; no reports will be written\n");
        return;
    }
    crashreport::install();
}

CrashReporter::~CrashReporter() { crashreport::uninstall(); }

void CrashReporter::setQuietMode(bool quiet) { quiet_ = quiet; }
void CrashReporter::setSuppressReplies(bool suppress) { suppressReplies_ = suppress; }
