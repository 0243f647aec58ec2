#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"
#include "ofImage.h"

namespace {

// A w by h RGBA picture whose pixels tell their own position.
ofImage gradient(int w, int h) {
    std::vector<unsigned char> data(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &data[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<unsigned char>(x * 255 / std::max(1, w - 1));
            p[1] = static_cast<unsigned char>(y * 255 / std::max(1, h - 1));
            p[2] = 77;
            p[3] = static_cast<unsigned char>(x < w / 2 ? 255 : 64);
        }
    ofImage image;
    image.setFromPixels(data.data(), w, h, 4);
    return image;
}

void putBigEndian(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

void putChunk(std::string& out, const char* type, const std::string& body) {
    putBigEndian(out, static_cast<uint32_t>(body.size()));
    std::string typed = std::string(type, 4) + body;
    out += typed;
    putBigEndian(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                  static_cast<uInt>(typed.size()))));
}

// A tiny PNG file that claims to be w by h RGBA: its header is all a guard may read.
std::string pngClaiming(uint32_t w, uint32_t h) {
    std::string png("\x89PNG\r\n\x1a\n", 8), ihdr;
    putBigEndian(ihdr, w);
    putBigEndian(ihdr, h);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    putChunk(png, "IHDR", ihdr);
    putChunk(png, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    putChunk(png, "IEND", "");
    return png;
}

std::string captureStderrOf(const std::function<void()>& run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(Image, SaveLoadRoundTripKeepsAlphaAndCreatesFolders) {
    TempFolder tmp;
    ofImage original = gradient(40, 20);
    const std::string path = tmp / "made/on/the/way/0.png";
    const std::string err = captureStderrOf([&] { original.saveImage(path); });
    EXPECT_EQ(err, "");  // best quality: no warning
    ASSERT_TRUE(std::filesystem::exists(path));

    ofImage loaded;
    ASSERT_TRUE(loaded.loadImage(path));
    EXPECT_EQ(loaded.getWidth(), 40.f);
    EXPECT_EQ(loaded.getHeight(), 20.f);
    ASSERT_EQ(loaded.getPixels().getNumChannels(), 4);
    ASSERT_EQ(loaded.getPixels().size(), original.getPixels().size());
    EXPECT_TRUE(std::equal(loaded.getPixels().getPixels(), loaded.getPixels().getPixels() + loaded.getPixels().size(),
                           original.getPixels().getPixels()));

    // Saving again overwrites.
    gradient(8, 4).saveImage(path);
    ASSERT_TRUE(loaded.loadImage(path));
    EXPECT_EQ(loaded.getWidth(), 8.f);
}

TEST(Image, SaveWarnsForQualityBelowBestAndReportsFoldersItCannotMake) {
    TempFolder tmp;
    ofImage image = gradient(4, 4);
    std::string err = captureStderrOf([&] { image.saveImage(tmp / "q.png", OF_IMAGE_QUALITY_LOW); });
    EXPECT_NE(err.find("[ warning ] ofImage: saveImage(): quality"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::exists(tmp / "q.png"));

    const std::string blocker = tmp.write("file");
    err = captureStderrOf([&] { image.saveImage(blocker + "/sub/x.png"); });
    EXPECT_NE(err.find("[ error ] ofImage: saveImage(): couldn't create folder"), std::string::npos) << err;
}

TEST(Image, ResizeIsBicubicToTheExactSize) {
    ofImage image = gradient(800, 600);
    image.resize(73, 55);
    EXPECT_EQ(image.getWidth(), 73.f);
    EXPECT_EQ(image.getHeight(), 55.f);
    EXPECT_EQ(image.getPixels().getNumChannels(), 4);
    // The gradient survives: left edge dark red, right edge bright.
    EXPECT_LT(image.getPixels().at(0, 27)[0], 20);
    EXPECT_GT(image.getPixels().at(72, 27)[0], 235);

    // Bicubic (Catmull-Rom-like) overshoots at a hard edge; a box or bilinear filter never would.
    std::vector<unsigned char> step(8 * 1 * 3);
    for (int x = 0; x < 8; ++x) step[x * 3] = step[x * 3 + 1] = step[x * 3 + 2] = x < 4 ? 50 : 200;
    ofImage edge;
    edge.setFromPixels(step.data(), 8, 1, 3);
    edge.resize(32, 1);
    int highest = 0, lowest = 255;
    for (int x = 0; x < 32; ++x) {
        highest = std::max<int>(highest, edge.getPixels().at(x, 0)[0]);
        lowest = std::min<int>(lowest, edge.getPixels().at(x, 0)[0]);
    }
    EXPECT_TRUE(highest > 200 || lowest < 50) << lowest << ".." << highest;
}

TEST(Image, ResizeToAZeroSideOrTheSameSizeLeavesThePicture) {
    ofImage image = gradient(30, 10);
    const std::vector<unsigned char> before(image.getPixels().getPixels(),
                                            image.getPixels().getPixels() + image.getPixels().size());
    for (auto size : {std::pair{0, 10}, std::pair{30, 0}, std::pair{-1, 5}}) {
        const std::string err = captureStderrOf([&] { image.resize(size.first, size.second); });
        EXPECT_NE(err.find("[ error ] ofImage: resize(): invalid size"), std::string::npos) << err;
        EXPECT_EQ(image.getWidth(), 30.f);
        EXPECT_EQ(image.getHeight(), 10.f);
    }
    image.resize(30, 10);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), image.getPixels().getPixels()));
}

TEST(Image, CopiesOwnTheirPixels) {
    ofImage a = gradient(6, 6);
    ofImage b(a);
    ofImage c;
    c = a;
    a.clear();
    EXPECT_FALSE(a.getPixels().isAllocated());
    EXPECT_EQ(a.getWidth(), 0.f);
    EXPECT_TRUE(b.getPixels().isAllocated());
    EXPECT_TRUE(c.getPixels().isAllocated());
    c.resize(3, 3);
    EXPECT_EQ(b.getWidth(), 6.f);
}

TEST(Image, FailedLoadsLeaveThePictureEmptyAndSayWhy) {
    TempFolder tmp;
    const std::string text = tmp.write("notes.png", "this is no picture");
    std::filesystem::create_directory(tmp / "folder.png");
    gradient(5, 5).saveImage(tmp / "real.png");
    std::filesystem::copy_file(tmp / "real.png", tmp / "named-wrong.jpg");  // content wins over the name
    const std::string huge = tmp.write("huge.png", pngClaiming(30000, 30000));
    const std::string hugeGif =
        tmp.write("huge.gif", std::string("GIF89a\xff\xff\xff\xff\x00\x00\x00", 13) + std::string("\x3b", 1));

    ofImage image;
    ASSERT_TRUE(image.loadImage(tmp / "named-wrong.jpg"));
    EXPECT_EQ(image.getWidth(), 5.f);

    for (const std::string& path : {text, tmp / "folder.png", tmp / "missing.png", huge, hugeGif, std::string()}) {
        ofImage picture = gradient(3, 3);
        const std::string err = captureStderrOf([&] { EXPECT_FALSE(picture.loadImage(path)) << path; });
        EXPECT_NE(err.find("[ error ] ofImage: loadImage(): couldn't load image from \"" + path + "\"\n"),
                  std::string::npos)
            << err;
        EXPECT_FALSE(picture.getPixels().isAllocated());
        EXPECT_EQ(picture.getWidth(), 0.f);
    }
    // The bomb guard names its reason before decoding anything.
    const std::string err = captureStderrOf([&] { image.loadImage(huge); });
    EXPECT_NE(err.find("30000x30000 would decode to 3433 MiB of pixels, more than the 1024 MiB allowed"),
              std::string::npos)
        << err;
}

TEST(Image, LibraryMessagesGoToTheLogAndTiffWarningsAreSilenced) {
    TempFolder tmp;
    // A 1x1 grey TIFF with a private tag (65000) that libtiff warns about.
    std::string tiff("II*\0\x08\0\0\0", 8);
    auto u16 = [&](uint16_t v) { tiff += static_cast<char>(v & 0xff); tiff += static_cast<char>(v >> 8); };
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) tiff += static_cast<char>((v >> (8 * i)) & 0xff); };
    const uint16_t entries[][2] = {{256, 1}, {257, 1}, {258, 8}, {259, 1}, {262, 1}, {273, 0}, {277, 1},
                                   {278, 1}, {279, 1}, {65000, 7}};
    u16(10);
    const uint32_t dataOffset = 8 + 2 + 10 * 12 + 4;
    for (const auto& e : entries) {
        u16(e[0]);
        u16(e[0] == 65000 ? 7 : 3);  // UNDEFINED for the private tag, SHORT otherwise
        u32(1);
        u32(e[0] == 273 ? dataOffset : e[1]);
    }
    u32(0);
    tiff += '\x80';
    const std::string path = tmp.write("tagged.tif", tiff);

    ofImage image;
    std::string err = captureStderrOf([&] { EXPECT_TRUE(image.loadImage(path)); });
    EXPECT_EQ(image.getWidth(), 1.f);
    EXPECT_EQ(err.find("TIFFReadDirectory"), std::string::npos) << err;
    EXPECT_EQ(err.find("Unknown field"), std::string::npos) << err;

    // The library's own complaint about a cut-off file reaches the log.
    gradient(20, 20).saveImage(tmp / "whole.png");
    std::string png;
    {
        std::ifstream in(tmp / "whole.png", std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string cut = tmp.write("cut.png", png.substr(0, png.size() / 2));
    err = captureStderrOf([&] { EXPECT_FALSE(image.loadImage(cut)); });
    EXPECT_NE(err.find("[ warning ] FreeImage: PNG: "), std::string::npos) << err;
}
