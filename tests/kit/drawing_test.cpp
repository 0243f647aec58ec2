// Drawing through the kit into a real window under Xvfb, read back from the frame.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>

#include "Pictures.h"
#include "ofMain.h"

using testsupport::solidPicture;
using testsupport::writeSolidPng;

namespace {

constexpr int kWidth = 320, kHeight = 240;
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Frame {
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4]; }
    bool is(int x, int y, int r, int g, int b, int tolerance = 2) const {
        const unsigned char* p = at(x, y);
        return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
    }
};

// Runs the kit's loop for two frames with this draw, and reads the last frame back.
class FrameApp : public ofBaseApp {
public:
    explicit FrameApp(std::function<void()> paint) : paint_(std::move(paint)) {}
    void draw() override {
        ofBackground(0, 255);
        ofSetColor(255);
        paint_();
        if (++frames_ < 2) return;
        frame.rgba.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
        std::vector<unsigned char> upsideDown(frame.rgba.size());
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, upsideDown.data());
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(&upsideDown[static_cast<std::size_t>(kHeight - 1 - y) * kWidth * 4], kWidth * 4,
                        &frame.rgba[static_cast<std::size_t>(y) * kWidth * 4]);
        ofExit();
    }
    Frame frame;

private:
    std::function<void()> paint_;
    int frames_ = 0;
};

Frame render(std::function<void()> paint) {
    auto* app = new FrameApp(std::move(paint));
    ofRunApp(app);
    return app->frame;  // the kit still owns app; the next run releases it
}

int countMatching(const Frame& f, int r, int g, int b, int tolerance = 2) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) n += f.is(x, y, r, g, b, tolerance);
    return n;
}

class Drawing : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool opened = false;
        if (!opened) ofSetupOpenGL(kWidth, kHeight, OF_WINDOW);
        opened = true;
    }
};

}  // namespace

TEST_F(Drawing, WindowHasTheAskedSize) {
    render([] {});
    EXPECT_EQ(ofGetWidth(), kWidth);
    EXPECT_EQ(ofGetHeight(), kHeight);
}

TEST_F(Drawing, PictureAtItsOwnSizeKeepsEveryPixel) {
    std::vector<unsigned char> data = {255, 0,  0,  0,  255, 0,  0,  0,  255, 255, 255, 0,  // first row
                                       10,  20, 30, 40, 50,  60, 70, 80, 90,  200, 100, 0};
    ofImage image;
    image.setFromPixels(data.data(), 4, 2, 3);
    const Frame f = render([&] { image.draw(10, 20); });
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const unsigned char* want = &data[(y * 4 + x) * 3];
            EXPECT_TRUE(f.is(10 + x, 20 + y, want[0], want[1], want[2], 1)) << x << "," << y;
        }
    EXPECT_TRUE(f.is(9, 20, 0, 0, 0, 0));
    EXPECT_TRUE(f.is(14, 20, 0, 0, 0, 0));
    EXPECT_TRUE(f.is(10, 22, 0, 0, 0, 0));
}

TEST_F(Drawing, ScaledPictureAtAHalfPixelCoversFifteenByFifteen) {
    ofImage icon = solidPicture(30, 30, {250, 250, 250});
    const Frame f = render([&] { icon.draw(ofVec3f(100.5f, 50.5f), 15, 15); });
    EXPECT_EQ(countMatching(f, 250, 250, 250), 15 * 15);
    EXPECT_TRUE(f.is(107, 57, 250, 250, 250));
    EXPECT_TRUE(f.is(99, 57, 0, 0, 0, 0));
    EXPECT_TRUE(f.is(116, 57, 0, 0, 0, 0));
}

TEST_F(Drawing, PicturesAreTintedByTheCurrentColour) {
    ofImage white = solidPicture(10, 10, {255, 255, 255});
    const Frame f = render([&] {
        ofSetColor(255, 0, 0);
        white.draw(0, 0);
        ofSetColor(128);
        white.draw(20, 0);
    });
    EXPECT_TRUE(f.is(5, 5, 255, 0, 0));
    EXPECT_TRUE(f.is(25, 5, 128, 128, 128));
}

TEST_F(Drawing, FilledRectanglesByTheirTopLeftCornerWithBlending) {
    const Frame f = render([] {
        ofSetColor(0, 255, 0);
        ofRect(ofRectangle(50, 60, 20, 10));
        ofSetColor(255, 0, 0, 128);  // blending is on from the start
        ofRect(100, 100, 10, 10);
    });
    EXPECT_TRUE(f.is(50, 60, 0, 255, 0));
    EXPECT_TRUE(f.is(69, 69, 0, 255, 0));
    EXPECT_TRUE(f.is(70, 60, 0, 0, 0, 0));
    EXPECT_TRUE(f.is(50, 70, 0, 0, 0, 0));
    EXPECT_EQ(countMatching(f, 0, 255, 0), 200);
    EXPECT_TRUE(f.is(105, 105, 128, 0, 0, 2));
}

TEST_F(Drawing, StyleAndMatrixStacksRestore) {
    const Frame f = render([] {
        ofSetColor(10, 20, 200);
        ofPushStyle();
        ofPushMatrix();
        ofSetColor(255, 255, 0);
        ofTranslate(100, 0);
        ofRect(0, 0, 10, 10);
        ofPopMatrix();
        ofPopStyle();
        ofRect(0, 0, 10, 10);
    });
    EXPECT_TRUE(f.is(105, 5, 255, 255, 0));
    EXPECT_TRUE(f.is(5, 5, 10, 20, 200));
}

TEST_F(Drawing, StringBoxHoldsTheDrawnTextWithTheBaselineAtY) {
    ofTrueTypeFont font;
    ASSERT_TRUE(font.loadFont(kFont, 20, true, true, false, 0.3f, 72));
    const ofRectangle box = font.getStringBoundingBox("Hg", 50, 100);
    EXPECT_LT(box.y, 100 - 10);              // H rises well above the baseline
    EXPECT_GT(box.y + box.height, 100 + 2);  // g hangs below it
    EXPECT_GT(box.width, 15);
    EXPECT_EQ(font.getStringBoundingBox("Hg", 0, 0).width, box.width);

    const Frame f = render([&] {
        ofSetColor(255, 200, 0);
        font.drawString("Hg", 50, 100);
    });
    int lit = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (f.at(x, y)[0] < 40) continue;
            ++lit;
            const bool in =
                x >= box.x - 1 && x <= box.x + box.width + 1 && y >= box.y - 1 && y <= box.y + box.height + 1;
            outside += !in;
            EXPECT_EQ(f.at(x, y)[2], 0);  // drawn in the current colour: no blue
        }
    EXPECT_GT(lit, 50);
    EXPECT_EQ(outside, 0);

    // The global resolution applies to loads given 0.
    ofTrueTypeFont big;
    ofTrueTypeFont::setGlobalDpi(144);
    ASSERT_TRUE(big.loadFont(kFont, 20, true, true, false, 0.3f, 0));
    ofTrueTypeFont::setGlobalDpi(72);
    EXPECT_NEAR(big.getStringBoundingBox("H", 0, 0).height, 2 * font.getStringBoundingBox("H", 0, 0).height, 2);
}

TEST_F(Drawing, UnloadedPicturesAndFontsDrawNothingAndSaySoEachTime) {
    ofImage empty;
    ofTrueTypeFont none;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(none.loadFont("/nonexistent/font.ttf", 22));
    const Frame f = render([&] {
        empty.draw(0, 0);
        empty.draw(ofVec3f(5, 5), 15, 15);
        EXPECT_EQ(none.getStringBoundingBox("Screensaver not installed", 0, 0).width, 0);
        none.drawString("Screensaver not installed", 10, 100);
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countMatching(f, 0, 0, 0, 0), kWidth * kHeight);
    auto count = [&](const std::string& needle) {
        int n = 0;
        for (auto at = err.find(needle); at != std::string::npos; at = err.find(needle, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("[ error ] ofTrueTypeFont: loadFont()"), 1) << err;
    EXPECT_EQ(count("[ warning ] ofImage: draw(): no picture loaded"), 4) << err;  // two per frame, two frames
    EXPECT_EQ(count("[ error ] ofTrueTypeFont: getStringBoundingBox(): font not loaded"), 2) << err;
    EXPECT_EQ(count("[ error ] ofTrueTypeFont: drawString(): font not loaded"), 2) << err;
}

TEST_F(Drawing, PictureLoadedFromAFileDraws) {
    const std::string path =
        std::string(std::getenv("ORVELLUM_TEST_TMP") ? std::getenv("ORVELLUM_TEST_TMP") : "/tmp") + "/drawn.png";
    writeSolidPng(path, 3, 3, {0, 0, 255});
    ofImage loaded(path);
    const Frame f = render([&] { loaded.draw(30, 30); });
    EXPECT_TRUE(f.is(31, 31, 0, 0, 255));
    EXPECT_EQ(countMatching(f, 0, 0, 255), 9);
}
