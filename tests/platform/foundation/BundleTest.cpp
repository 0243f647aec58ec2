#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "Plists.h"
#include "platform/foundation/Bundle.h"

using namespace platform;

namespace {

std::string tempRoot() {
    const char* tmp = std::getenv("ORVELLUM_TEST_TMP");
    std::string root = std::string(tmp ? tmp : "/tmp") + "/bundle test XXXXXX";
    char* made = mkdtemp(root.data());
    return made ? made : "";
}

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string makeBundle(const std::string& root, const std::string& name, const std::string& plist) {
    const std::string path = root + "/" + name + ".saver";
    for (const std::string& dir : {path, path + "/Contents", path + "/Contents/MacOS", path + "/Contents/Resources"})
        mkdir(dir.c_str(), 0755);
    if (!plist.empty()) write(path + "/Contents/Info.plist", plist);
    return path;
}

const char* const plistText = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>CFBundleExecutable</key><string>Sample Exec</string>
  <key>NSPrincipalClass</key><string>TelvaView</string>
  <key>CFBundleVersion</key><integer>3</integer>
</dict></plist>)";

}  // namespace

TEST(Bundle, ReadsInfoPlistAndLaysOutPaths) {
    const std::string root = tempRoot();
    const std::string path = makeBundle(root, "Sample", plistText);
    const auto bundle = Bundle::bundleWithPath(path + "//");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundlePath(), path);
    EXPECT_EQ(bundle->resourcePath(), path + "/Contents/Resources");
    EXPECT_EQ(bundle->executablePath(), path + "/Contents/MacOS/Sample Exec");
    EXPECT_EQ(bundle->principalClassName(), std::optional<std::string>("TelvaView"));
    EXPECT_FALSE(bundle->infoValue("CFBundleVersion")) << "only string values are given";
    EXPECT_FALSE(bundle->infoValue("Missing"));
}

TEST(Bundle, PathLosesDotStepsButNotItsLinks) {
    const std::string root = tempRoot();
    const std::string path = makeBundle(root, "Sample", plistText);
    mkdir((root + "/sub").c_str(), 0755);
    ASSERT_EQ(symlink((root + "/sub").c_str(), (root + "/link").c_str()), 0);
    ASSERT_EQ(symlink(path.c_str(), (root + "/sub/Linked.saver").c_str()), 0);
    // A ".." after a link into a deeper folder leads elsewhere than the text says.
    mkdir((root + "/deep").c_str(), 0755);
    mkdir((root + "/deep/inner").c_str(), 0755);
    const std::string deeper = makeBundle(root + "/deep", "Deeper", plistText);
    ASSERT_EQ(symlink((root + "/deep/inner").c_str(), (root + "/jump").c_str()), 0);
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir((root + "/sub").c_str()), 0);
    struct Case {
        std::string given, expected;
    } cases[] = {
        {root + "/./Sample.saver/", path},
        {root + "/sub/../Sample.saver", path},
        {"./../Sample.saver", path},
        {"../sub/./Linked.saver", root + "/sub/Linked.saver"},
        {root + "/link/../link/Linked.saver", root + "/link/Linked.saver"},
        {root + "/jump/../Deeper.saver", deeper},
    };
    for (const Case& c : cases) {
        const auto bundle = Bundle::bundleWithPath(c.given);
        ASSERT_TRUE(bundle) << c.given;
        EXPECT_EQ(bundle->bundlePath(), c.expected) << c.given;
        EXPECT_EQ(bundle->resourcePath(), c.expected + "/Contents/Resources") << c.given;
    }
    ASSERT_EQ(chdir(cwd), 0);
    free(cwd);
}

TEST(Bundle, MissingOrBrokenInfoPlistGivesNoValues) {
    const std::string root = tempRoot();
    for (const std::string& plist :
         {std::string(), std::string("not a plist"), std::string("<plist><array/></plist>")}) {
        const std::string path = makeBundle(root, "Broken" + std::to_string(plist.size()), plist);
        const auto bundle = Bundle::bundleWithPath(path);
        ASSERT_TRUE(bundle);
        EXPECT_FALSE(bundle->principalClassName()) << plist;
        // Without CFBundleExecutable the executable is named after the bundle.
        EXPECT_EQ(bundle->executablePath(), path + "/Contents/MacOS/Broken" + std::to_string(plist.size()));
    }
    EXPECT_FALSE(Bundle::bundleWithPath(root + "/nothing here.saver"));
    EXPECT_FALSE(Bundle::bundleWithPath(""));
}

// Bounds far beyond any real Info.plist: a plist past them gives no values and says why.
TEST(Bundle, InfoPlistNestedSharedOrLargeBeyondBoundsIsRefused) {
    using namespace testsupport;
    const std::string root = tempRoot();
    const std::string deeper = " is nested deeper than 256 levels";
    std::string markup = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [ <!-- <dict> --> ]>\n<plist version=\"1.0\"><dict>";
    for (int i = 0; i < 300; ++i) markup += "<!-- <array> --><?pi <dict> ?>";
    markup += "<key>NSPrincipalClass</key><string>TelvaView</string><key>empty</key><array>";
    for (int i = 0; i < 300; ++i) markup += "<array/><dict />";
    markup += "</array><key>text</key><string><![CDATA[";
    for (int i = 0; i < 300; ++i) markup += "<array>";
    markup += "]]></string></dict></plist>\n";
    std::string large = nestedXmlPlist(1);
    large.insert(large.find("</dict>"), (1 << 20) + 1, ' ');
    struct Case {
        std::string what, plist, problem;
    } cases[] = {
        {"XML, 256 levels", nestedXmlPlist(256), ""},
        {"XML, 257 levels", nestedXmlPlist(257), deeper},
        {"XML, containers in comments, CDATA and empty elements", markup, ""},
        {"binary, 256 levels", nestedBinaryPlist(256), ""},
        {"binary, 257 levels", nestedBinaryPlist(257), deeper},
        {"binary, shared arrays", nestedBinaryPlist(10, 2), ""},
        {"binary, shared arrays expanding to 2^20", nestedBinaryPlist(21, 2), " holds more than 1000000 values"},
        {"binary, an array holding itself", selfHoldingBinaryPlist(), deeper},
        {"XML, over 1 MiB", large, " is larger than 1 MiB"},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = makeBundle(root, "Case" + std::to_string(++serial), c.plist);
        const auto bundle = Bundle::bundleWithPath(path);
        ASSERT_TRUE(bundle);
        const auto problem = bundle->infoPlistProblem();
        if (c.problem.empty()) {
            EXPECT_FALSE(problem) << *problem;
            EXPECT_EQ(bundle->principalClassName(), std::optional<std::string>("TelvaView"));
        } else {
            EXPECT_EQ(problem.value_or("(none)"), path + "/Contents/Info.plist" + c.problem);
            EXPECT_FALSE(bundle->principalClassName());
        }
    }
}

TEST(Bundle, CodeInABundleFindsItsBundle) {
    void* handle = dlopen(PLATFORM_PROBE_EXECUTABLE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using ResourcePathFn = const char* (*)();
    auto fn = reinterpret_cast<ResourcePathFn>(dlsym(handle, "platformProbeResourcePath"));
    ASSERT_NE(fn, nullptr);
    const std::string expected = std::string(PLATFORM_PROBE_BUNDLE) + "/Contents/Resources";
    EXPECT_EQ(fn(), expected);
    const auto bundle = Bundle::bundleContainingAddress(reinterpret_cast<const void*>(fn));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundlePath(), PLATFORM_PROBE_BUNDLE);
    EXPECT_EQ(bundle->principalClassName(), std::optional<std::string>("ProbeView"));
}

TEST(Bundle, CodeOutsideABundleHasNone) {
    EXPECT_FALSE(PLATFORM_BUNDLE_FOR_THIS_CODE());
    EXPECT_FALSE(Bundle::bundleContainingAddress(nullptr));
}
