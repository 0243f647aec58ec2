#pragma once

#include <sstream>
#include <string>

// A relative path is put behind "../../../data/" and so taken against the
// working directory; an absolute path is returned unchanged.
std::string ofToDataPath(const std::string& path, bool makeAbsolute = false);

// The folder that relative paths are resolved in ("../../../data/" by default).
void ofSetDataPathRoot(const std::string& root);

template <class T>
std::string ofToString(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Seconds since the kit started, and milliseconds.
float ofGetElapsedTimef();
unsigned long long ofGetElapsedTimeMillis();
