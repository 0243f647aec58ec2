#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "loaderUnderTest.h"
#include "usersSandbox.h"

// Tests that run the loader: each gets an empty /Users of its own (a private view of the file
// system) and a folder for its pictures; they skip where that view cannot be made.
class LoaderTest : public ::testing::Test {
protected:
    static constexpr const char* kUser = "orvellum-tester";

    void SetUp() override {
        if (const std::string why = enterUsersSandbox(); !why.empty()) {
            GTEST_SKIP() << "skipped: " << why;
        }
        std::filesystem::remove_all(std::string("/Users/") + kUser);
        files_ = std::string(std::getenv("ORVELLUM_TEST_TMP")) + "/files-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(files_);
        std::filesystem::create_directories(files_);
    }
    void TearDown() override { std::filesystem::remove_all(std::string("/Users/") + kUser); }

    std::string logoFolder() const { return logoFolderOf(kUser); }
    std::string installedLogo() const { return logoFolder() + "0.png"; }
    std::string copyLine(const LoaderUnderTest& loader) const {
        return "cp \"" + loader.scratchFile() + "\" \"" + logoFolder() + "\"\n";
    }
    // A one-colour PNG in this test's folder.
    std::string picture(const std::string& name, int w, int h, const Rgb& colour) const {
        const std::string path = files_ + "/" + name;
        writeSolidPng(path, w, h, colour);
        return path;
    }

    std::string files_;
};

const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};
const Rgb kYellow{255, 255, 0};
const Rgb kBlack{0, 0, 0};
