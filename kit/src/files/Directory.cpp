#include "ofDirectory.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/Exception.h>
#include <Poco/File.h>

#include <algorithm>
#include <cctype>

#include "files/PathText.h"
#include "ofLog.h"
#include "ofUtils.h"

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The part after the last dot, empty when there is none.
std::string extensionOf(const std::string& name) {
    auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : lowerCase(name.substr(dot + 1));
}

}  // namespace

ofDirectory::ofDirectory(std::string path) { open(std::move(path)); }

void ofDirectory::open(std::string path) {
    path_ = ofToDataPath(path);
    names_.clear();
}

void ofDirectory::allowExt(std::string extension) {
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    extensions_.push_back(lowerCase(extension));
}

int ofDirectory::listDir(std::string path) {
    open(std::move(path));
    return listDir();
}

int ofDirectory::listDir() {
    names_.clear();
    const std::string folder = kit::files::withoutFinalSlash(path_);
    try {
        if (folder.empty() || !Poco::File(folder).exists()) {
            ofLogError("ofDirectory") << "listDir:() source directory does not exist: \"" << folder << "\"";
            return 0;
        }
        // Poco reads entries in the order the system returns them, without "." and "..".
        for (Poco::DirectoryIterator it(folder), end; it != end; ++it) {
            const std::string& name = it.name();
            if (name.empty() || name[0] == '.') continue;
            if (!extensions_.empty() &&
                std::find(extensions_.begin(), extensions_.end(), extensionOf(name)) == extensions_.end())
                continue;
            names_.push_back(name);
        }
    } catch (const Poco::Exception& e) {
        names_.clear();
        ofLogError("ofDirectory") << "listDir(): couldn't read folder \"" << folder << "\": " << e.displayText();
    } catch (const std::exception& e) {
        names_.clear();
        ofLogError("ofDirectory") << "listDir(): couldn't read folder \"" << folder << "\": " << e.what();
    }
    return size();
}

std::string ofDirectory::getPath(int i) const {
    if (i < 0 || i >= size()) {
        ofLogError("ofDirectory") << "getPath(): index " << i << " out of bounds for " << size() << " entries";
        return std::string();
    }
    return kit::files::withFinalSlash(path_) + names_[static_cast<std::size_t>(i)];
}

std::string ofDirectory::getName(int i) const {
    if (i < 0 || i >= size()) {
        ofLogError("ofDirectory") << "getName(): index " << i << " out of bounds for " << size() << " entries";
        return std::string();
    }
    return names_[static_cast<std::size_t>(i)];
}
