// scripts/install-saver, the install step of `make run`, against a private /Users: the installed
// bundle has the bundle's own modes, a logo already in place stays, and bad input changes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "loaderUnderTest.h"
#include "ownNamespaces.h"
#include "usersSandbox.h"

namespace fs = std::filesystem;

namespace {

const std::string kBundle = std::string(ORVELLUM_DIST_DIR) + "/Brennex-Orvellum.saver";
const std::string kFolder = "/Users/orvellum-install/Library/Screen Savers";
const std::string kInstalled = kFolder + "/Brennex-Orvellum.saver";
const std::string kLogos = "/Contents/Resources/public/images/logos";

int installSaver(const std::vector<std::string>& arguments, std::string* output = nullptr) {
    std::vector<std::string> argv{"bash", std::string(ORVELLUM_SOURCE_DIR) + "/scripts/install-saver"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string ignored;
    return runProgram(argv, output != nullptr ? output : &ignored);
}

// Each entry of the bundle is in the installed copy, of the same kind and with the same mode.
void expectSameModes(const std::string& bundle, const std::string& installed) {
    for (const auto& item : fs::recursive_directory_iterator(bundle)) {
        const fs::path copy = installed / item.path().lexically_relative(bundle);
        const fs::file_status original = fs::symlink_status(item.path()), copied = fs::symlink_status(copy);
        EXPECT_EQ(copied.type(), original.type()) << copy;
        EXPECT_EQ(copied.permissions(), original.permissions()) << copy;
    }
}

// An installation of the kind older versions left: the logo folder at mode 0700, a logo in it
// and a file that the bundle no longer has.
void installOldCopy() {
    fs::copy(kBundle, kInstalled, fs::copy_options::recursive);
    fs::permissions(kInstalled + kLogos, fs::perms::owner_all);
    writeFile(kInstalled + kLogos + "/0.png", "the user's logo");
    fs::permissions(kInstalled + kLogos + "/0.png", fs::perms::owner_read | fs::perms::owner_write);
    writeFile(kInstalled + "/Contents/Resources/stale.txt", "gone with the old copy");
}

class InstallSaver : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(kBundle + kLogos)) << "the build made no bundle at " << kBundle;
        std::string why = enterOwnNamespaces(false);
        if (!why.empty()) {
            ASSERT_NE(geteuid(), 0u) << why;
            GTEST_SKIP() << "skipped: " << why;
        }
        why = enterUsersSandbox();
        ASSERT_EQ(why, "");
        fs::remove_all("/Users/orvellum-install");
        fs::create_directories(kFolder);
    }
    void TearDown() override { fs::remove_all("/Users/orvellum-install"); }
};

TEST_F(InstallSaver, AFreshInstallHasTheBundlesModes) {
    std::string output;
    ASSERT_EQ(installSaver({kBundle, kFolder}, &output), 0) << output;
    expectSameModes(kBundle, kInstalled);
    EXPECT_TRUE(fs::is_empty(kInstalled + kLogos));
}

TEST_F(InstallSaver, AReinstallKeepsTheLogoAndTakesTheBundlesModes) {
    installOldCopy();
    std::string output;
    ASSERT_EQ(installSaver({kBundle + "/", kFolder}, &output), 0) << output;
    expectSameModes(kBundle, kInstalled);
    EXPECT_EQ(readFile(kInstalled + kLogos + "/0.png"), "the user's logo");
    EXPECT_EQ(fs::status(kInstalled + kLogos + "/0.png").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(kInstalled + "/Contents/Resources/stale.txt"));
    // Nothing of the work is left beside it.
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(kFolder)) names.push_back(item.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"Brennex-Orvellum.saver"});
}

TEST_F(InstallSaver, BadInputSaysWhyAndLeavesTheInstallationAlone) {
    installOldCopy();
    const std::string noBundle = std::string(ORVELLUM_DIST_DIR) + "/Missing.saver";
    const struct {
        std::vector<std::string> arguments;
        int code;
        std::string message;
    } cases[] = {
        {{}, 2, "usage: install-saver BUNDLE.saver FOLDER\n"},
        {{kBundle}, 2, "usage: install-saver BUNDLE.saver FOLDER\n"},
        {{noBundle, kFolder}, 1, "install-saver: " + noBundle + " is no screen-saver bundle with a logo folder\n"},
        {{kBundle + "/Contents", kFolder},
         1,
         "install-saver: " + kBundle + "/Contents is no screen-saver bundle with a logo folder\n"},
        {{kBundle, kFolder + "/missing"}, 1, "install-saver: there is no folder " + kFolder + "/missing\n"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(installSaver(c.arguments, &output), c.code) << c.message;
        EXPECT_EQ(output, c.message);
        EXPECT_EQ(readFile(kInstalled + kLogos + "/0.png"), "the user's logo") << c.message;
        EXPECT_TRUE(fs::exists(kInstalled + "/Contents/Resources/stale.txt")) << c.message;
    }
}

}  // namespace
