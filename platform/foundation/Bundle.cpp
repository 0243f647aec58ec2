#include "platform/foundation/Bundle.h"

#include <dlfcn.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "AbsolutePath.h"
#include "PropertyListFile.h"

namespace platform {
namespace {

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Without "." and ".." steps, which addresses built from the path would lose on the way. The
// path keeps its links unless a ".." after one leads elsewhere than the text says.
std::string normalFolder(const std::string& absolute) {
    std::string normal = std::filesystem::path(absolute).lexically_normal().string();
    normal = withoutTrailingSlashes(normal);
    if (sameFile(normal, absolute)) return normal;
    char* real = realpath(absolute.c_str(), nullptr);
    const std::string resolved = real ? real : normal;
    free(real);
    return resolved;
}

}  // namespace

Bundle::Bundle(std::string path) : path_(std::move(path)) {}

std::optional<Bundle> Bundle::bundleContainingAddress(const void* addr) {
    Dl_info info{};
    if (dladdr(addr, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0') return std::nullopt;
    const std::string binary = absolutePath(info.dli_fname);
    const std::string macos = parentOf(binary);
    const std::string contents = parentOf(macos);
    if (lastComponent(macos) != "MacOS" || lastComponent(contents) != "Contents") return std::nullopt;
    return bundleWithPath(parentOf(contents));
}

std::optional<Bundle> Bundle::bundleWithPath(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const std::string absolute = absolutePath(path);
    if (!isDirectory(absolute)) return std::nullopt;
    return Bundle(normalFolder(absolute));
}

std::string Bundle::bundlePath() const { return path_; }

std::string Bundle::resourcePath() const { return path_ + "/Contents/Resources"; }

std::string Bundle::executablePath() const {
    std::string name = infoValue("CFBundleExecutable").value_or("");
    if (name.empty()) {
        name = lastComponent(path_);
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0) name.erase(dot);
    }
    return path_ + "/Contents/MacOS/" + name;
}

std::optional<std::string> Bundle::infoPlistProblem() const {
    std::string problem = readPropertyListFile(path_ + "/Contents/Info.plist").problem;
    if (problem.empty()) return std::nullopt;
    return problem;
}

std::optional<std::string> Bundle::infoValue(const std::string& key) const {
    const PropertyListFile info = readPropertyListFile(path_ + "/Contents/Info.plist");
    plist_t root = info.root.get();
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
    plist_t item = plist_dict_get_item(root, key.c_str());
    if (item == nullptr || plist_get_node_type(item) != PLIST_STRING) return std::nullopt;
    char* value = nullptr;
    plist_get_string_val(item, &value);
    if (value == nullptr) return std::nullopt;
    std::string result(value);
    free(value);
    return result;
}

std::optional<std::string> Bundle::principalClassName() const { return infoValue("NSPrincipalClass"); }

}  // namespace platform
