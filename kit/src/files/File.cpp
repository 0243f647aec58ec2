#include "ofFile.h"

#include <Poco/Exception.h>
#include <Poco/File.h>

#include "files/PathText.h"
#include "ofUtils.h"

bool ofFile::doesFileExist(std::string path, bool relativeToData) {
    if (relativeToData) path = ofToDataPath(path);
    path = kit::files::withoutFinalSlash(path);
    if (path.empty()) return false;
    try {
        // Poco asks stat(), which follows links: a dangling link does not count.
        return Poco::File(path).exists();
    } catch (const Poco::Exception&) {
        return false;
    }
}
