#pragma once

#include <string>

// Writes a report when the process dies of SIGSEGV, SIGBUS, SIGILL, SIGFPE or
// SIGABRT (abort(), a failed assertion, an uncaught exception, whose type and
// what() the report names), into $XDG_STATE_HOME/<databaseIdentifier>/ (or
// ~/.local/state/...), then lets the signal take its course. A handler installed
// later may take SIGABRT for itself and hand on only the ones that are crashes,
// as the kit does. One reporter per process; it lives until the process ends.
class CrashReporter {
public:
    CrashReporter(std::string databaseIdentifier, std::string appName, std::string version);
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // Kept as settings; reports are only written locally.
    void setQuietMode(bool quiet);
    void setSuppressReplies(bool suppress);
    bool quietMode() const { return quiet_; }
    bool suppressReplies() const { return suppressReplies_; }

    // Folder the reports go into.
    std::string reportFolder() const { return folder_; }

private:
    std::string databaseIdentifier_;
    std::string appName_;
    std::string version_;
    std::string folder_;
    bool quiet_ = false;
    bool suppressReplies_ = false;
};
