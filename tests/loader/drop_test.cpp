// Files dropped on the running loader through a real XDND exchange.
#include "loaderFixture.h"

namespace {

using Drops = LoaderTest;

TEST_F(Drops, OnePictureInsideTheAreaIsFittedShownAndInstalled) {
    installScreensaverFor(kUser);
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup logo 0x0")) << loader.err();
    const std::string wide = picture("wide.png", 324, 55, kRed);

    ASSERT_TRUE(loader.drop({wide}, 813, 41));
    ASSERT_TRUE(loader.waitForErr("probe: drop files 1 dropPosition 813 41 logo 162x27")) << loader.err();
    // The drop came after a motion to the drop point.
    EXPECT_NE(loader.err().find("probe: moved 813 41 hovered 1"), std::string::npos) << loader.err();
    EXPECT_EQ(loader.out(), wide + "\n" + copyLine(loader));
    EXPECT_EQ(pictureSize(installedLogo()), std::make_pair(162, 27));
    EXPECT_EQ(readFile(installedLogo()), readFile(loader.scratchFile()));
    EXPECT_TRUE(loader.waitForPixel(900, 70, kRed));

    // A second intake replaces the first, on the screen and in the logo file.
    const std::string tall = picture("tall.png", 40, 110, kBlue);
    ASSERT_TRUE(loader.drop({tall}, 900, 60));
    ASSERT_TRUE(loader.waitForErr("probe: drop files 1 dropPosition 900 60 logo 20x55")) << loader.err();
    EXPECT_EQ(loader.out(), wide + "\n" + copyLine(loader) + tall + "\n" + copyLine(loader));
    EXPECT_EQ(pictureSize(installedLogo()), std::make_pair(20, 55));
    EXPECT_TRUE(loader.waitForPixel(893, 67, kBlue));
}

TEST_F(Drops, OnTheEdgesOrOfTwoFilesAreIgnoredButTheDropPositionIsKept) {
    installScreensaverFor(kUser);
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup"));
    const std::string logo = picture("logo.png", 162, 55, kGreen);

    struct Point {
        int x, y;
    };
    for (const Point p : {Point{812, 60}, Point{974, 60}, Point{900, 40}, Point{900, 95}}) {
        const std::string position = std::to_string(p.x) + " " + std::to_string(p.y);
        SCOPED_TRACE(position);
        ASSERT_TRUE(loader.drop({logo}, p.x, p.y));
        ASSERT_TRUE(loader.waitForErr("probe: drop files 1 dropPosition " + position + " logo 0x0")) << loader.err();
    }
    ASSERT_TRUE(loader.drop({logo, logo}, 900, 60));
    ASSERT_TRUE(loader.waitForErr("probe: drop files 2 dropPosition 900 60 logo 0x0")) << loader.err();

    EXPECT_EQ(loader.out(), "");
    EXPECT_FALSE(std::filesystem::exists(installedLogo()));
    EXPECT_FALSE(std::filesystem::exists(loader.scratchFile()));
}

TEST_F(Drops, WhileNotInstalledNothingHappensAndTheDropPositionStays) {
    installScreensaverFor(kUser);
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup"));
    const std::string logo = picture("logo.png", 162, 55, kGreen);
    ASSERT_TRUE(loader.drop({logo}, 812, 70));
    ASSERT_TRUE(loader.waitForErr("probe: drop files 1 dropPosition 812 70 logo 0x0"));

    removeUsersFolder(kUser);
    ASSERT_TRUE(loader.drop({logo}, 900, 70));
    ASSERT_TRUE(loader.waitForErr("probe: drop files 1 dropPosition 812 70 logo 0x0", 2)) << loader.err();
    EXPECT_EQ(loader.out(), "");
    EXPECT_FALSE(std::filesystem::exists(loader.scratchFile()));
}

TEST_F(Drops, AFileThatIsNoPictureKeepsTheLogoAndSavesItAgain) {
    installScreensaverFor(kUser);
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup"));
    const std::string notes = files_ + "/notes.png";
    writeFile(notes, "not a picture at all\n");

    // No logo yet: the path is printed, the kit says why it failed, nothing is written.
    ASSERT_TRUE(loader.drop({notes}, 900, 70));
    ASSERT_TRUE(loader.waitForErr("probe: drop files 1 dropPosition 900 70 logo 0x0"));
    EXPECT_EQ(loader.out(), notes + "\n");
    EXPECT_NE(loader.err().find("loadImage(): couldn't load image from \"" + notes + "\""), std::string::npos)
        << loader.err();
    EXPECT_FALSE(std::filesystem::exists(installedLogo()));

    // With a logo shown, the same logo is written and installed once more.
    const std::string logo = picture("logo.png", 324, 110, kGreen);
    ASSERT_TRUE(loader.drop({logo}, 901, 70));
    ASSERT_TRUE(loader.waitForErr("probe: drop files 1 dropPosition 901 70 logo 162x55"));
    std::filesystem::remove(installedLogo());
    ASSERT_TRUE(loader.drop({notes}, 902, 70));
    ASSERT_TRUE(loader.waitForErr("probe: drop files 1 dropPosition 902 70 logo 162x55"));
    EXPECT_EQ(loader.out(), notes + "\n" + logo + "\n" + copyLine(loader) + notes + "\n" + copyLine(loader));
    EXPECT_EQ(pictureSize(installedLogo()), std::make_pair(162, 55));
    EXPECT_TRUE(loader.waitForPixel(893, 67, kGreen));
}

}  // namespace

namespace {

std::string le(uint32_t v, int bytes = 4) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xff);
    return out;
}

// A 24-bit BMP header of the given info size (40 or 124) for w x h, its pixels right behind it.
std::string bmpHeader(uint32_t infoSize, int w, int h) {
    const uint32_t stride = (w * 3 + 3) / 4 * 4, pixelsAt = 14 + infoSize;
    std::string info = le(infoSize) + le(w) + le(h) + le(1, 2) + le(24, 2) + le(0) + le(stride * h);
    info.resize(infoSize, '\0');
    return "BM" + le(pixelsAt + stride * h) + le(0) + le(pixelsAt) + info;
}

// A 4x4 grey TIFF whose one strip lies beyond the end of the file.
std::string tiffWithStripPastTheEnd() {
    std::string tiff = std::string("II*\0", 4) + le(8) + le(8, 2);
    const uint16_t tags[][2] = {{256, 4}, {257, 4}, {258, 8}, {259, 1}, {262, 1}, {273, 4096}, {278, 4}, {279, 16}};
    for (const auto& tag : tags) tiff += le(tag[0], 2) + le(3, 2) + le(1) + le(tag[1]);
    return tiff + le(0);
}

}  // namespace

TEST_F(Drops, ADamagedPictureIsRefusedAndTheInstalledLogoStays) {
    installScreensaverFor(kUser);
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup"));
    const std::string logo = picture("logo.png", 324, 110, kGreen);
    ASSERT_TRUE(loader.drop({logo}, 900, 70));
    ASSERT_TRUE(loader.waitForErr("probe: drop files 1 dropPosition 900 70 logo 162x55")) << loader.err();
    const std::string installed = readFile(installedLogo());

    struct Damaged {
        const char* name;
        std::string bytes;
    };
    const Damaged damaged[] = {
        {"headers-only.bmp", bmpHeader(124, 162, 55)},
        {"ten-of-110-rows.bmp", bmpHeader(40, 100, 110) + std::string(10 * 300, '\x40')},
        {"strip-past-the-end.tif", tiffWithStripPastTheEnd()},
        {"thirty-six-million-wide.ppm", "P6\n36305405 6\n255\n" + std::string(15, '\x80')},
    };
    int x = 901;
    for (const Damaged& d : damaged) {
        SCOPED_TRACE(d.name);
        const std::string path = files_ + "/" + d.name;
        writeFile(path, d.bytes);
        ASSERT_TRUE(loader.drop({path}, x, 70));
        ASSERT_TRUE(loader.waitForErr("probe: drop files 1 dropPosition " + std::to_string(x++) + " 70 logo 162x55"))
            << loader.err();
        EXPECT_NE(loader.err().find("[ error ] ofImage: loadImage(): couldn't load image from \"" + path + "\"\n"),
                  std::string::npos)
            << loader.err();
        EXPECT_EQ(readFile(installedLogo()), installed);
    }
    EXPECT_TRUE(loader.waitForPixel(893, 67, kGreen));
}
