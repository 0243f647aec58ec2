#pragma once

#include <memory>
#include <string>

namespace platform {

struct PlistDeleter {
    void operator()(void* node) const;
};

// A property list file as libplist reads it, or why it was not handed to libplist.
struct PropertyListFile {
    // libplist's root node; none when the file is absent, refused or no property list.
    std::unique_ptr<void, PlistDeleter> root;
    // Why a file that is there was refused: it is no regular file, cannot be read, or is larger
    // or more deeply nested than any real one. Empty otherwise.
    std::string problem;
};

PropertyListFile readPropertyListFile(const std::string& path);

}  // namespace platform
