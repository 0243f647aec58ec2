#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "FileAccess.h"
#include "TempFolder.h"
#include "ofDirectory.h"
#include "ofFile.h"
#include "ofRectangle.h"
#include "ofUtils.h"

namespace fs = std::filesystem;

TEST(Rectangle, InsideIsStrictOnEveryEdge) {
    const ofRectangle area(812, 40, 162, 55);
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {813, 41, true},  {973, 94, true},  {893, 67.5f, true},                    // corners just inside, centre
        {812, 60, false}, {974, 60, false}, {900, 40, false},   {900, 95, false},  // on each edge
        {811, 60, false}, {900, 96, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(area.inside(c.x, c.y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(area.inside(ofVec3f(c.x, c.y)), c.inside) << c.x << "," << c.y;
    }
    // A rectangle given with a negative size covers the same ground.
    EXPECT_TRUE(ofRectangle(974, 95, -162, -55).inside(813, 41));
    EXPECT_EQ(ofRectangle(974, 95, -162, -55).getTopLeft(), ofVec3f(812, 40));
    EXPECT_EQ(area.getCenter(), ofVec3f(893, 67.5f));
}

TEST(DataPath, RelativePathsGoUnderTheDataFolder) {
    EXPECT_EQ(ofToDataPath("image/drop-image-active.png"), "../../../data/image/drop-image-active.png");
    EXPECT_EQ(ofToDataPath("/abs/x.png"), "/abs/x.png");
    // A path that is already under the data folder is not prefixed twice.
    EXPECT_EQ(ofToDataPath(ofToDataPath("a.png")), "../../../data/a.png");
}

// Names of a listing, as a sorted list (the listing itself keeps the read order).
std::vector<std::string> listedNames(ofDirectory& dir) {
    std::vector<std::string> names;
    for (int i = 0; i < dir.size(); ++i) names.push_back(dir.getName(i));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Directory, ListingRules) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        std::vector<std::string> allowed;
        std::vector<std::string> listed;
    } cases[] = {
        {"png only, any case",
         {"0.png", "LOGO.PNG", "logo.png.bak", "png", "logo.jpeg", "a.Png"},
         {},
         {"png"},
         {"0.png", "LOGO.PNG", "a.Png"}},
        {"hidden entries dropped", {".hidden.png", "..x.png", "shown.png"}, {}, {"png"}, {"shown.png"}},
        {"folders named like files", {"a.txt"}, {"dir.png", "plain"}, {"png"}, {"dir.png"}},
        {"no filter lists all visible", {"a", "b.c", ".d"}, {"e"}, {}, {"a", "b.c", "e"}},
        {"extension given in capitals", {"x.png", "y.gif"}, {}, {"PNG"}, {"x.png"}},
        {"empty folder", {}, {}, {"png"}, {}},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        for (const auto& f : c.files) tmp.write(f);
        for (const auto& d : c.folders) fs::create_directory(tmp / d);
        ofDirectory dir(tmp.path());
        for (const auto& e : c.allowed) dir.allowExt(e);
        EXPECT_EQ(dir.listDir(), static_cast<int>(c.listed.size())) << c.what;
        EXPECT_EQ(listedNames(dir), c.listed) << c.what;
    }
}

TEST(Directory, KeepsTheSystemsReadOrderAndTheGivenPath) {
    TempFolder tmp;
    for (const char* name : {"m.png", "a.png", "z.png", "k.png", "b.png"}) tmp.write(name);
    std::vector<std::string> readOrder;
    for (const auto& entry : fs::directory_iterator(tmp.path())) readOrder.push_back(entry.path().filename());

    ofDirectory dir(tmp.path() + "/");
    dir.allowExt("png");
    ASSERT_EQ(dir.listDir(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dir.getName(i), readOrder[static_cast<std::size_t>(i)]);
    EXPECT_EQ(dir.getPath(0), tmp.path() + "/" + readOrder[0]);

    ofDirectory noSlash(tmp.path());
    noSlash.listDir();
    EXPECT_EQ(noSlash.getPath(0), tmp.path() + "/" + readOrder[0]);
}

TEST(Directory, MissingFolderOrAFileInItsPlaceLogsAndListsNothing) {
    TempFolder tmp;
    testing::internal::CaptureStderr();
    ofDirectory missing(tmp.path() + "/not/here/");
    EXPECT_EQ(missing.listDir(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ofDirectory: listDir:() source directory does not exist: \"" + tmp.path() + "/not/here\""),
              std::string::npos)
        << err;

    // A file where the folder should be: an error line, no exception.
    const std::string file = tmp.write("plain.png");
    testing::internal::CaptureStderr();
    ofDirectory notAFolder(file);
    EXPECT_NO_THROW(EXPECT_EQ(notAFolder.listDir(), 0));
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[ error ] ofDirectory: listDir(): couldn't read folder \"" + file + "\""), std::string::npos)
        << err;
}

// The listing runs in a child that gives up root's file-access override, so this holds as root too.
TEST(Directory, UnreadableFolderLogsAndListsNothing) {
    TempFolder tmp;
    fs::create_directory(tmp / "locked");
    tmp.write("locked/a.png");
    chmod((tmp / "locked").c_str(), 0);
    EXPECT_EXIT(
        {
            WithoutFileAccessOverride asAUser;
            ofDirectory locked(tmp / "locked");
            locked.allowExt("png");
            std::exit(locked.listDir() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "couldn't read folder");
}

TEST(File, DoesFileExist) {
    TempFolder tmp;
    const std::string file = tmp.write("f.png");
    fs::create_directory(tmp / "dir");
    fs::create_symlink(file, tmp / "link");
    fs::create_symlink(tmp / "gone", tmp / "dangling");
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {file, true},         {tmp / "dir", true},       {tmp / "dir/", true},
        {tmp / "link", true}, {tmp / "dangling", false}, {tmp / "missing", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ofFile::doesFileExist(c.path, true), c.exists) << c.path;
    EXPECT_FALSE(ofFile::doesFileExist("", false));

    // Relative paths are taken under the data folder, against the working directory.
    const std::string cwd = fs::current_path();
    fs::create_directories(tmp / "a/b/c");
    tmp.write("data/here.txt");
    ASSERT_EQ(chdir((tmp / "a/b/c").c_str()), 0);
    EXPECT_TRUE(ofFile::doesFileExist("here.txt"));
    EXPECT_FALSE(ofFile::doesFileExist("here.txt", false));
    ASSERT_EQ(chdir(cwd.c_str()), 0);
}
