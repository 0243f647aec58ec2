#pragma once

#include <string>

class ofFile {
public:
    // True when something exists at the path (a final "/" is ignored; folders
    // count, links count when their target exists). Relative paths go through
    // ofToDataPath when relativeToData is true.
    static bool doesFileExist(std::string path, bool relativeToData = true);
};
