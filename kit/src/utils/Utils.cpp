#include "ofUtils.h"

#include <unistd.h>

#include <chrono>
#include <vector>

namespace {

std::string& dataRoot() {
    static auto* root = new std::string("../../../data/");  // still there for the exit handler
    return *root;
}

const auto startTime = std::chrono::steady_clock::now();

std::string workingDirectory() {
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

void ofSetDataPathRoot(const std::string& root) {
    dataRoot() = root;
    if (!root.empty() && root.back() != '/') dataRoot() += '/';
}

std::string ofToDataPath(const std::string& path, bool makeAbsolute) {
    if (!path.empty() && path[0] == '/') return path;
    std::string result = path;
    // A path already under the data folder (from a listing, say) is not prefixed again.
    const std::string& root = dataRoot();
    if (result.compare(0, root.size(), root) != 0) result = root + result;
    if (makeAbsolute && (result.empty() || result[0] != '/')) result = workingDirectory() + "/" + result;
    return result;
}

float ofGetElapsedTimef() { return std::chrono::duration<float>(std::chrono::steady_clock::now() - startTime).count(); }

unsigned long long ofGetElapsedTimeMillis() {
    return static_cast<unsigned long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - startTime).count());
}
