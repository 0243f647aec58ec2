#pragma once

#include <optional>
#include <string>

namespace platform {

// A folder NAME.saver (or any folder) with Contents/Info.plist, Contents/MacOS/<executable>
// and Contents/Resources.
class Bundle {
public:
    // The bundle whose Contents/MacOS holds the shared object or program that contains addr.
    static std::optional<Bundle> bundleContainingAddress(const void* addr);
    // Any existing folder; the path is made absolute and loses trailing slashes and "." and ".." steps.
    static std::optional<Bundle> bundleWithPath(const std::string& path);

    std::string bundlePath() const;
    // Contents/Resources, absolute, without a trailing slash.
    std::string resourcePath() const;
    // Contents/MacOS/<CFBundleExecutable>, or Contents/MacOS/<bundle name> when the key is absent.
    std::string executablePath() const;
    // Why Contents/Info.plist cannot be used although it is there: it is a folder or no regular
    // file, cannot be read, or is larger or nested deeper than any real one. Such a plist, like
    // a missing one or one that is no property list, gives no values.
    std::optional<std::string> infoPlistProblem() const;
    // A string value of Contents/Info.plist.
    std::optional<std::string> infoValue(const std::string& key) const;
    std::optional<std::string> principalClassName() const;

private:
    explicit Bundle(std::string path);
    std::string path_;
};

}  // namespace platform

// The bundle that holds the code this macro is expanded in (the lambda's code lies in the caller's object).
#define PLATFORM_BUNDLE_FOR_THIS_CODE() \
    ::platform::Bundle::bundleContainingAddress(reinterpret_cast<const void*>(+[] {}))
