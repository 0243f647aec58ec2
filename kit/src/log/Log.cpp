#include "ofLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<ofLogLevel> currentLevel{OF_LOG_NOTICE};
std::mutex writeMutex;

const char* levelName(ofLogLevel level) {
    switch (level) {
        case OF_LOG_VERBOSE:
            return "verbose";
        case OF_LOG_NOTICE:
            return "notice";
        case OF_LOG_WARNING:
            return "warning";
        case OF_LOG_ERROR:
            return "error";
        case OF_LOG_FATAL_ERROR:
            return "fatal";
        case OF_LOG_SILENT:
            break;
    }
    return "silent";
}

}  // namespace

void ofSetLogLevel(ofLogLevel level) { currentLevel = level; }
ofLogLevel ofGetLogLevel() { return currentLevel; }

void ofWriteLogLine(ofLogLevel level, const std::string& module, const std::string& message) {
    if (level == OF_LOG_SILENT || level < currentLevel.load()) return;
    std::string line = "[ ";
    line += levelName(level);
    line += " ] ";
    if (!module.empty()) {
        line += module;
        line += ": ";
    }
    line += message;
    line += '\n';
    std::lock_guard<std::mutex> lock(writeMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

ofLog::ofLog() : ofLog(OF_LOG_NOTICE, std::string(), true) {}
ofLog::ofLog(ofLogLevel level) : ofLog(level, std::string(), true) {}
ofLog::ofLog(ofLogLevel level, const std::string& message) : ofLog(level, std::string(), true) { stream_ << message; }
ofLog::ofLog(ofLogLevel level, const std::string& module, const std::string& message) : ofLog(level, module, true) {
    stream_ << message;
}
ofLog::ofLog(ofLogLevel level, const std::string& module, bool) : level_(level), module_(module), pending_(true) {}

ofLog::~ofLog() {
    if (pending_) ofWriteLogLine(level_, module_, stream_.str());
}
