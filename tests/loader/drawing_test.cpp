// What the loader's window shows, read back from screenshots.
#include <algorithm>

#include "loaderFixture.h"
#include "ofImage.h"

namespace {

using Drawing = LoaderTest;

const std::string kDist = ORVELLUM_DIST_DIR;
const std::string kBackground = kDist + "/Brennex Orvellum logo loader.app/Contents/Resources/orvellum-bg.png";
const std::string kHover = kDist + "/data/image/drop-image-active.png";

struct Box {
    int minX = 100000, minY = 100000, maxX = -1, maxY = -1;
};

// Where pixels of this colour lie within the region.
Box boxOf(const Screenshot& shot, const std::function<bool(const Rgb&)>& match, int x0, int y0, int x1, int y1) {
    Box box;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (match(shot.at(x, y))) {
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
            }
        }
    }
    return box;
}

TEST_F(Drawing, LogosAreCentredOnTheDropArea) {
    installScreensaverFor(kUser);
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup"));
    struct Case {
        int w, h;
        Rgb colour;
        const char* fitted;
        int left, top, width, height;
    };
    int dropX = 900;
    // 100x20 fits to 162x32, whose top lies at 51.5: one of rows 51 and 52 is its first.
    for (const Case& c :
         {Case{324, 55, kRed, "162x27", 812, 54, 162, 27}, Case{100, 55, kGreen, "100x55", 843, 40, 100, 55},
          Case{100, 20, kBlue, "162x32", 812, 51, 162, 32}}) {
        SCOPED_TRACE(c.fitted);
        ASSERT_TRUE(loader.drop({picture(std::string(c.fitted) + ".png", c.w, c.h, c.colour)}, ++dropX, 70));
        ASSERT_TRUE(loader.waitForErr(std::string("logo ") + c.fitted));
        ASSERT_TRUE(loader.waitForPixel(900, 70, c.colour));
        const Box box = boxOf(
            loader.grab(), [&](const Rgb& p) { return p.near(c.colour, 40); }, 700, 0, 1023, 200);
        EXPECT_EQ(box.minX, c.left);
        EXPECT_EQ(box.maxX - box.minX + 1, c.width);
        EXPECT_EQ(box.maxY - box.minY + 1, c.height);
        if (c.height == 32) {
            EXPECT_TRUE(box.minY == 51 || box.minY == 52) << box.minY;
        } else {
            EXPECT_EQ(box.minY, c.top);
        }
    }
}

TEST_F(Drawing, RemoveButtonIsABlackSquareWithTheIconOverTheLogo) {
    installScreensaverFor(kUser);
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup"));
    ASSERT_TRUE(loader.drop({picture("logo.png", 162, 55, kRed)}, 900, 70));
    loader.moveTo(500, 500);
    ASSERT_TRUE(loader.waitForErr("probe: moved 500 500 hovered 0"));
    ASSERT_TRUE(loader.waitForPixel(900, 70, kRed));
    const Screenshot shot = loader.grab();
    // The square covers 813..832 x 41..60; the logo shows around it.
    for (auto [x, y] : {std::pair{813, 41}, {832, 41}, {813, 60}, {832, 60}, {816, 58}}) {
        EXPECT_TRUE(shot.at(x, y).near(kBlack, 10)) << x << "," << y << " " << shot.at(x, y);
    }
    for (auto [x, y] : {std::pair{812, 41}, {833, 41}, {813, 40}, {813, 61}, {833, 61}}) {
        EXPECT_TRUE(shot.at(x, y).near(kRed, 10)) << x << "," << y << " " << shot.at(x, y);
    }
    // The white cross, 15x15 from 815.5,43.5: its centre is white, the square's corners stay black.
    const Rgb centre = shot.at(823, 51);
    EXPECT_TRUE(centre.r > 200 && centre.g > 200 && centre.b > 200) << centre;
}

// The two pixels around the drop area (x 812 to 973, y 40 to 94) on every side.
std::vector<std::pair<int, int>> ringAroundTheDropArea() {
    std::vector<std::pair<int, int>> ring;
    for (int x = 810; x <= 975; ++x) {
        for (int y : {38, 39, 95, 96}) {
            ring.emplace_back(x, y);
        }
    }
    for (int y = 40; y <= 94; ++y) {
        for (int x : {810, 811, 974, 975}) {
            ring.emplace_back(x, y);
        }
    }
    return ring;
}

TEST(Artwork, TheBackgroundsDashedFrameLiesOnTheDropAreasEdge) {
    ofImage background;
    ASSERT_TRUE(background.loadImage(kBackground));
    auto at = [&](int x, int y) {
        const unsigned char* p = background.getPixels().at(x, y);
        return Rgb{p[0], p[1], p[2]};
    };
    const Rgb panel = at(800, 60);
    for (const auto& [x, y] : ringAroundTheDropArea()) {
        EXPECT_TRUE(at(x, y).near(panel, 2)) << x << "," << y << ": " << at(x, y);
    }
    // Dashes of the frame's colour along each of the four edges.
    struct Edge {
        int x, y, dx, dy, length;
    };
    const Rgb frame{0x3b, 0x54, 0x80};
    for (const Edge& e :
         {Edge{812, 40, 1, 0, 162}, Edge{812, 94, 1, 0, 162}, Edge{812, 40, 0, 1, 55}, Edge{973, 40, 0, 1, 55}}) {
        int dashes = 0;
        for (int i = 0; i < e.length; ++i) {
            dashes += at(e.x + i * e.dx, e.y + i * e.dy).near(frame, 2) ? 1 : 0;
        }
        EXPECT_GT(dashes, e.length / 3) << "edge from " << e.x << "," << e.y;
    }
}

TEST_F(Drawing, HoverPictureShowsWhileThePointerIsOverTheDropArea) {
    installScreensaverFor(kUser);
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup"));
    const Rgb hover = pictureColourAt(kHover, 38, 50);
    const Rgb plain = pictureColourAt(kBackground, 850, 90);
    ASSERT_FALSE(hover.near(plain));

    loader.moveTo(900, 80);
    EXPECT_TRUE(loader.waitForPixel(850, 90, hover)) << loader.grab().at(850, 90);
    // The background's frame lies under the hover picture: nothing of it shows around it.
    const Screenshot lit = loader.grab();
    const Rgb panel = pictureColourAt(kBackground, 800, 60);
    for (const auto& [x, y] : ringAroundTheDropArea()) {
        EXPECT_TRUE(lit.at(x, y).near(panel, 2)) << x << "," << y << ": " << lit.at(x, y);
    }
    loader.moveTo(974, 80);
    EXPECT_TRUE(loader.waitForPixel(850, 90, plain)) << loader.grab().at(850, 90);
}

TEST_F(Drawing, NotInstalledShowsTheMessageCentredOnTheMiddleLine) {
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup"));
    const auto white = [](const Rgb& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    Box box;
    ASSERT_TRUE(eventually([&] {
        box = boxOf(loader.grab(), white, 0, 300, 1023, 460);
        return box.maxX >= 0;
    }));
    // Inconsolata has no descender in this text: the ink ends on the baseline, row 384.
    EXPECT_GE(box.maxY, 380);
    EXPECT_LE(box.maxY, 384);
    EXPECT_GE(box.minY, 362);
    EXPECT_NEAR((box.minX + box.maxX) / 2.0, 512.0, 3.0);
    EXPECT_GT(box.maxX - box.minX, 200);
}

TEST_F(Drawing, SwitchesBetweenTheWidgetAndTheMessageAsTheLogoFolderComesAndGoes) {
    installScreensaverFor(kUser);
    writeSolidPng(installedLogo(), 162, 55, kGreen);
    LoaderUnderTest loader;
    ASSERT_TRUE(loader.waitForErr("probe: setup logo 162x55"));
    loader.moveTo(900, 80);
    ASSERT_TRUE(loader.waitForErr("probe: moved 900 80 hovered 1"));
    ASSERT_TRUE(loader.waitForPixel(900, 80, kGreen));

    // Gone: logo, remove button and hover picture give way to the background and the message.
    removeUsersFolder(kUser);
    EXPECT_TRUE(loader.waitForPixel(900, 80, pictureColourAt(kBackground, 900, 80), Seconds(3)))
        << loader.grab().at(900, 80) << pictureColourAt(kBackground, 900, 80);
    EXPECT_TRUE(loader.waitForPixel(820, 50, pictureColourAt(kBackground, 820, 50), Seconds(3)))
        << loader.grab().at(820, 50) << pictureColourAt(kBackground, 820, 50);
    EXPECT_TRUE(loader.waitForPixel(850, 90, pictureColourAt(kBackground, 850, 90), Seconds(3)))
        << loader.grab().at(850, 90) << pictureColourAt(kBackground, 850, 90);
    const Box message = boxOf(
        loader.grab(), [](const Rgb& p) { return p.r > 200 && p.g > 200 && p.b > 200; }, 0, 300, 1023, 460);
    EXPECT_GE(message.maxX, 0);

    // Back: the logo the widget still holds shows again, without a restart.
    installScreensaverFor(kUser);
    EXPECT_TRUE(loader.waitForPixel(900, 80, kGreen));
}

}  // namespace
