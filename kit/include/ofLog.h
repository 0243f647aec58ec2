#pragma once

#include <sstream>
#include <string>

enum ofLogLevel { OF_LOG_VERBOSE, OF_LOG_NOTICE, OF_LOG_WARNING, OF_LOG_ERROR, OF_LOG_FATAL_ERROR, OF_LOG_SILENT };

// Messages below this level are dropped. The default is OF_LOG_NOTICE.
void ofSetLogLevel(ofLogLevel level);
ofLogLevel ofGetLogLevel();

// Writes one line per message to standard error, "[ level ] module: message",
// keeping standard output free for the application's own prints.
void ofWriteLogLine(ofLogLevel level, const std::string& module, const std::string& message);

// ofLog(level, "message"); ofLog(level) << a << b; one line when the object ends.
class ofLog {
public:
    ofLog();
    explicit ofLog(ofLogLevel level);
    ofLog(ofLogLevel level, const std::string& message);
    ofLog(ofLogLevel level, const std::string& module, const std::string& message);
    ofLog(const ofLog&) = delete;
    ofLog& operator=(const ofLog&) = delete;
    virtual ~ofLog();

    template <class T>
    ofLog& operator<<(const T& value) {
        stream_ << value;
        return *this;
    }

protected:
    ofLog(ofLogLevel level, const std::string& module, bool);

private:
    ofLogLevel level_;
    std::string module_;
    std::ostringstream stream_;
    bool pending_;
};

// ofLogError("module") << "message"; ofLogError("module", "message").
#define OF_KIT_LOG_CLASS(NAME, LEVEL)                                                                                  \
    class NAME : public ofLog {                                                                                        \
    public:                                                                                                            \
        explicit NAME(const std::string& module = "") : ofLog(LEVEL, module, true) {}                                  \
        NAME(const std::string& module, const std::string& message) : ofLog(LEVEL, module, true) { *this << message; } \
    };
OF_KIT_LOG_CLASS(ofLogVerbose, OF_LOG_VERBOSE)
OF_KIT_LOG_CLASS(ofLogNotice, OF_LOG_NOTICE)
OF_KIT_LOG_CLASS(ofLogWarning, OF_LOG_WARNING)
OF_KIT_LOG_CLASS(ofLogError, OF_LOG_ERROR)
OF_KIT_LOG_CLASS(ofLogFatalError, OF_LOG_FATAL_ERROR)
#undef OF_KIT_LOG_CLASS
