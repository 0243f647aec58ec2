// The kit's whole-file replace, through the picture save that uses it and through the copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "PipeWatch.h"
#include "TempFolder.h"
#include "ofImage.h"
#include "ofReplaceFile.h"

namespace fs = std::filesystem;

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ofImage smallPicture() {
    const unsigned char rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    ofImage picture;
    picture.setFromPixels(rgb, 2, 2, 3);
    return picture;
}

// Writes target one way or the other; what it said about a failure goes to said.
using Write = std::function<bool(const std::string& target, std::string& said)>;

Write saveOf(const ofImage& picture) {
    return [picture](const std::string& target, std::string& said) {
        ofImage copy(picture);
        bool ok = false;
        testing::internal::CaptureStderr();
        ok = copy.saveImage(target);
        said = testing::internal::GetCapturedStderr();
        return ok;
    };
}

Write copyOf(const std::string& source) {
    return
        [source](const std::string& target, std::string& said) { return ofReplaceFileWithCopy(source, target, said); };
}

}  // namespace

TEST(ReplaceFile, ALinkStaysALinkAlsoWhereItLeadsNowhereYet) {
    TempFolder tmp;
    ASSERT_TRUE(smallPicture().saveImage(tmp / "plain.png"));
    const std::string bytes = readBytes(tmp / "plain.png");
    const struct {
        const char* name;
        Write write;
    } writers[] = {{"save", saveOf(smallPicture())}, {"copy", copyOf(tmp / "plain.png")}};
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        const std::string folder = tmp / writer.name;
        fs::create_directories(folder + "/pictures");
        fs::create_symlink("pictures/0.png", folder + "/logo.png");
        std::string said;
        EXPECT_TRUE(writer.write(folder + "/logo.png", said)) << said;
        EXPECT_TRUE(fs::is_symlink(folder + "/logo.png"));
        EXPECT_EQ(readBytes(folder + "/pictures/0.png"), bytes);

        // A link into a folder that is not there: nothing is written, and the link stays.
        fs::create_symlink("gone/0.png", folder + "/lost.png");
        EXPECT_FALSE(writer.write(folder + "/lost.png", said));
        EXPECT_NE(said.find("No such file or directory"), std::string::npos) << said;
        EXPECT_TRUE(fs::is_symlink(folder + "/lost.png"));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 3);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder + "/pictures"), {}), 1);
    }
}

TEST(ReplaceFile, WhatIsNoRegularFileIsRefusedWithoutWaitingOnIt) {
    TempFolder tmp;
    ASSERT_TRUE(smallPicture().saveImage(tmp / "plain.png"));
    fs::create_directory(tmp / "folder.png");
    const struct {
        const char* name;
        Write write;
        std::string target;
        std::string said;
    } cases[] = {
        {"save onto a pipe", saveOf(smallPicture()), tmp / "pipe.png",
         "couldn't save image to \"" + tmp / "pipe.png" + "\": not a regular file"},
        {"save onto a folder", saveOf(smallPicture()), tmp / "folder.png",
         "couldn't save image to \"" + tmp / "folder.png" + "\": not a regular file"},
        {"copy onto a pipe", copyOf(tmp / "plain.png"), tmp / "pipe.png", "not a regular file"},
        {"copy from a pipe", copyOf(tmp / "pipe.png"), tmp / "0.png",
         "\"" + tmp / "pipe.png" + "\": not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipeWatch pipe(tmp / "pipe.png");
        ASSERT_TRUE(pipe.made());
        std::string said;
        EXPECT_FALSE(c.write(c.target, said));
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_FALSE(pipe.hadToLetGo()) << "it waited on the pipe";
        EXPECT_FALSE(fs::exists(tmp / "0.png"));
        fs::remove(tmp / "pipe.png");
    }
}
