#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "ChildProcess.h"
#include "TempFolder.h"
#include "ofImage.h"
#include "ofLog.h"

namespace {

using testsupport::ChildProcess;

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
    putBigEndian(out, static_cast<uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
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

// A w by h RGBA picture of noise, which PNG cannot squeeze.
ofImage noise(int w, int h) {
    std::vector<unsigned char> data(static_cast<std::size_t>(w) * h * 4);
    std::mt19937 random(7);
    for (unsigned char& byte : data) byte = static_cast<unsigned char>(random());
    ofImage image;
    image.setFromPixels(data.data(), w, h, 4);
    return image;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void putLittleEndian(std::string& out, uint32_t v, int bytes = 4) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A BMP file with the classic (40), v4 (108) or v5 (124) info header; rows are given bottom-up
// and padded. The classic header keeps bit-field masks after itself.
struct BmpFile {
    uint32_t infoSize = 124;
    int32_t width = 1, height = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;          // BI_RGB; 3 is BI_BITFIELDS
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    std::vector<uint32_t> palette;     // 0x00RRGGBB
    std::string rows;

    std::string file() const {
        std::string info;
        putLittleEndian(info, infoSize);
        putLittleEndian(info, static_cast<uint32_t>(width));
        putLittleEndian(info, static_cast<uint32_t>(height));
        putLittleEndian(info, 1, 2);
        putLittleEndian(info, bits, 2);
        putLittleEndian(info, compression);
        putLittleEndian(info, static_cast<uint32_t>(rows.size()));
        putLittleEndian(info, 2835);
        putLittleEndian(info, 2835);
        putLittleEndian(info, static_cast<uint32_t>(palette.size()));
        putLittleEndian(info, 0);
        for (uint32_t mask : masks) putLittleEndian(info, mask);
        putLittleEndian(info, 0x73524742);  // 'sRGB'
        const std::string masksAfter = info.substr(40, compression == 6 ? 16 : 12);
        info.resize(infoSize, '\0');  // endpoints, gamma and the v5 fields stay zero
        if (infoSize == 40 && (compression == 3 || compression == 6)) info += masksAfter;
        std::string table;
        for (uint32_t colour : palette) putLittleEndian(table, colour);
        const uint32_t pixelsAt = static_cast<uint32_t>(14 + info.size() + table.size());
        std::string out = "BM";
        putLittleEndian(out, static_cast<uint32_t>(pixelsAt + rows.size()));
        putLittleEndian(out, 0);
        putLittleEndian(out, pixelsAt);
        return out + info + table + rows;
    }
};

// The error lines of the kit's log, and every line that did not come through the log at all.
std::string errorLinesOf(const std::string& err) {
    std::istringstream lines(err);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[ ", 0) != 0 || line.rfind("[ error ]", 0) == 0) kept += line + "\n";
    }
    return kept;
}

// The picture as RGBA bytes, opaque where it has no alpha.
std::vector<int> rgbaOf(const ofImage& image) {
    const ofPixels& pixels = image.getPixels();
    std::vector<int> out;
    for (int y = 0; y < pixels.getHeight(); ++y)
        for (int x = 0; x < pixels.getWidth(); ++x) {
            const unsigned char* p = pixels.at(x, y);
            out.insert(out.end(), {p[0], p[1], p[2], pixels.getNumChannels() == 4 ? p[3] : 255});
        }
    return out;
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

TEST(Image, SaveIsWholeOrLeavesTheEarlierFile) {
    TempFolder tmp;
    const std::string path = tmp / "0.png";
    ASSERT_TRUE(gradient(4, 4).saveImage(path));
    const std::string earlier = readBytes(path);

    // A write cut short (here by a file-size limit, as a full disk would) fails the save.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = true;
    const std::string err = captureStderrOf([&] { ok = noise(100, 100).saveImage(path); });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_NE(err.find("[ error ] ofImage: saveImage(): couldn't save image to \"" + path + "\": File too large"),
              std::string::npos)
        << err;
    EXPECT_EQ(readBytes(path), earlier);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1) << "a part-written file is left";

    // A link stays a link, and the file keeps its mode.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(path, tmp / "link.png");
    EXPECT_TRUE(gradient(6, 2).saveImage(tmp / "link.png"));
    EXPECT_TRUE(std::filesystem::is_symlink(tmp / "link.png"));
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ofImage loaded;
    ASSERT_TRUE(loaded.loadImage(path));
    EXPECT_EQ(loaded.getWidth(), 6.f);
    EXPECT_FALSE(ofImage().saveImage(tmp / "empty.png"));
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

TEST(Image, ALoadThatTheSystemRefusesSaysWhy) {
    TempFolder tmp;
    const std::string notes = tmp.write("notes.txt", "text");
    std::string deep = tmp.path();
    while (deep.size() <= PATH_MAX) deep += "/folder";
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {tmp / (std::string(300, 'n') + ".png"), "File name too long"},
        {deep + "/0.png", "File name too long"},
        {notes + "/0.png", "Not a directory"},
        {tmp / "missing.png", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ofImage picture;
        const std::string err = captureStderrOf([&] { EXPECT_FALSE(picture.loadImage(c.path)); });
        EXPECT_EQ(errorLinesOf(err), "[ error ] ofImage: loadImage(): \"" + c.path + "\": " + c.reason +
                                         "\n[ error ] ofImage: loadImage(): couldn't load image from \"" + c.path +
                                         "\"\n");
    }
}

TEST(Image, LibraryMessagesGoToTheLogAndLibtiffsOnlyAsDetail) {
    TempFolder tmp;
    // A 1x1 grey TIFF with a private tag (65000) that libtiff warns about.
    std::string tiff("II*\0\x08\0\0\0", 8);
    auto u16 = [&](uint16_t v) {
        tiff += static_cast<char>(v & 0xff);
        tiff += static_cast<char>(v >> 8);
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) tiff += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    const uint16_t entries[][2] = {{256, 1}, {257, 1}, {258, 8}, {259, 1}, {262, 1},
                                   {273, 0}, {277, 1}, {278, 1}, {279, 1}, {65000, 7}};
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
    // libtiff's warnings (the private tag) and its errors (the tags the image library asks for
    // and libtiff does not know) are no noise on a file that loads.
    std::string err = captureStderrOf([&] { EXPECT_TRUE(image.loadImage(path)); });
    EXPECT_EQ(image.getWidth(), 1.f);
    EXPECT_EQ(err, "");

    // A TIFF whose directory lies beyond its end gets the kit's one error line.
    const std::string broken = tmp.write("broken.tif", std::string("II*\0\xff\xff\0\0", 8) + std::string(64, '\0'));
    err = captureStderrOf([&] { EXPECT_FALSE(image.loadImage(broken)); });
    EXPECT_EQ(errorLinesOf(err), "[ error ] ofImage: loadImage(): couldn't load image from \"" + broken + "\"\n");

    // They are the log's detail, there for whoever asks for it.
    ofSetLogLevel(OF_LOG_VERBOSE);
    err = captureStderrOf([&] { image.loadImage(broken); });
    ofSetLogLevel(OF_LOG_NOTICE);
    EXPECT_NE(err.find("[ verbose ] libtiff: "), std::string::npos) << err;

    // The library's own complaint about a damaged file reaches the log.
    gradient(20, 20).saveImage(tmp / "whole.png");
    std::string png = readBytes(tmp / "whole.png");
    png[png.size() / 2] ^= 0x55;  // inside the pixel data, which its checksum then gives away
    const std::string damaged = tmp.write("damaged.png", png);
    err = captureStderrOf([&] { EXPECT_FALSE(image.loadImage(damaged)); });
    EXPECT_NE(err.find("[ warning ] FreeImage: PNG: "), std::string::npos) << err;
}

TEST(Image, BmpWithTheNewerHeadersLoads) {
    // Rows are bottom-up: the last row in the file is the picture's top.
    auto bgr = [](uint32_t rgb) {
        std::string p;
        putLittleEndian(p, rgb, 3);
        return p;
    };
    auto bgra = [](uint32_t argb) {
        std::string p;
        putLittleEndian(p, argb);
        return p;
    };
    BmpFile rgb24;
    rgb24.width = 2, rgb24.height = 2;
    rgb24.rows =
        bgr(0x0000ff) + bgr(0xffffff) + std::string(2, '\0') + bgr(0xff0000) + bgr(0x00ff00) + std::string(2, '\0');
    BmpFile withAlpha;
    withAlpha.width = 2, withAlpha.bits = 32, withAlpha.compression = 3;
    withAlpha.masks[0] = 0x00ff0000, withAlpha.masks[1] = 0x0000ff00, withAlpha.masks[2] = 0xff,
    withAlpha.masks[3] = 0xff000000;
    withAlpha.rows = bgra(0x80ff0000) + bgra(0xff0000ff);
    BmpFile noAlpha = withAlpha;  // the fourth byte is padding here
    noAlpha.infoSize = 108, noAlpha.masks[3] = 0;
    noAlpha.rows = bgra(0x00ff0000) + bgra(0x000000ff);
    BmpFile paletted;
    paletted.width = 2, paletted.bits = 8, paletted.palette = {0xffff00, 0x000000};
    paletted.rows = std::string("\x00\x01\x00\x00", 4);
    BmpFile rgb565;
    rgb565.infoSize = 108, rgb565.width = 2, rgb565.bits = 16, rgb565.compression = 3;
    rgb565.masks[0] = 0xf800, rgb565.masks[1] = 0x07e0, rgb565.masks[2] = 0x001f;
    rgb565.rows = std::string("\x00\xf8\x1f\x00", 4);
    BmpFile rle4;  // a run of 0,1,0,1; then 1,1,0,0 given as they are; the end
    rle4.width = 4, rle4.height = 2, rle4.bits = 4, rle4.compression = 2, rle4.palette = {0xff0000, 0x0000ff};
    rle4.rows = std::string("\x04\x01\x00\x00\x00\x04\x11\x00\x00\x01", 10);

    struct Case {
        const char* name;
        BmpFile bmp;
        std::vector<std::vector<int>> pixels;  // x, y, then the channels expected there
    };
    const Case cases[] = {
        {"v5 24-bit", rgb24, {{0, 0, 255, 0, 0}, {1, 0, 0, 255, 0}, {0, 1, 0, 0, 255}, {1, 1, 255, 255, 255}}},
        {"v5 32-bit with alpha", withAlpha, {{0, 0, 255, 0, 0, 128}, {1, 0, 0, 0, 255, 255}}},
        {"v4 32-bit without alpha", noAlpha, {{0, 0, 255, 0, 0, 255}, {1, 0, 0, 0, 255, 255}}},
        {"v5 8-bit palette", paletted, {{0, 0, 255, 255, 0}, {1, 0, 0, 0, 0}}},
        {"v4 16-bit 565", rgb565, {{0, 0, 255, 0, 0}, {1, 0, 0, 0, 255}}},
        {"v5 4-bit RLE4", rle4, {{0, 0, 0, 0, 255}, {2, 0, 255, 0, 0}, {0, 1, 255, 0, 0}, {3, 1, 0, 0, 255}}},
    };
    TempFolder tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.write(std::string(c.name) + ".bmp", c.bmp.file());
        ofImage image;
        const std::string err = captureStderrOf([&] { EXPECT_TRUE(image.loadImage(path)); });
        EXPECT_EQ(err, "");
        ASSERT_EQ(image.getWidth(), static_cast<float>(c.bmp.width));
        ASSERT_EQ(image.getHeight(), static_cast<float>(c.bmp.height));
        for (const std::vector<int>& p : c.pixels) {
            const unsigned char* got = image.getPixels().at(p[0], p[1]);
            ASSERT_GE(image.getPixels().getNumChannels(), static_cast<int>(p.size()) - 2);
            for (std::size_t i = 2; i < p.size(); ++i)
                EXPECT_NEAR(got[i - 2], p[i], 8) << "pixel " << p[0] << "," << p[1] << " channel " << i - 2;
        }
    }

    // A header whose pixels would lie beyond the file still fails with the kit's line.
    std::string cut = rgb24.file();
    cut[10] = '\xff';
    const std::string path = tmp.write("cut.bmp", cut);
    ofImage image;
    const std::string err = captureStderrOf([&] { EXPECT_FALSE(image.loadImage(path)); });
    EXPECT_EQ(errorLinesOf(err), "[ error ] ofImage: loadImage(): couldn't load image from \"" + path + "\"\n");
}

TEST(Image, BmpAndTiffAsImageMagickWritesThemLoadLikeThePng) {
    TempFolder tmp;
    // Opaque, which ImageMagick writes as 24-bit BMP, and with alpha, as 32-bit bit fields and as
    // a TIFF of unassociated alpha.
    for (const std::string alpha : {"off", "on"}) {
        SCOPED_TRACE("alpha " + alpha);
        for (const std::string name : {"picture.png", "picture.bmp", "picture.tif"}) {
            ChildProcess convert({"/usr/bin/convert", "-size", "9x5", "gradient:red-blue", "-alpha", alpha, "-channel",
                                  "A", "-fx", alpha == "on" ? "i/w" : "1", tmp / name});
            ASSERT_GT(convert.pid(), 0) << "ImageMagick's convert is needed";
            ASSERT_EQ(convert.wait(), 0) << convert.errors();
        }
        ofImage png;
        ASSERT_TRUE(png.loadImage(tmp / "picture.png"));
        const std::vector<int> want = rgbaOf(png);
        for (const std::string name : {"picture.bmp", "picture.tif"}) {
            SCOPED_TRACE(name);
            ofImage image;
            ASSERT_TRUE(image.loadImage(tmp / name));
            ASSERT_EQ(image.getPixels().getNumChannels(), png.getPixels().getNumChannels());
            const std::vector<int> got = rgbaOf(image);
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) {
                // libtiff multiplies colour by alpha: what comes back of it is as fine as alpha.
                const int a = want[i | 3];
                if (i % 4 != 3 && a == 0) continue;
                ASSERT_NEAR(got[i], want[i], i % 4 == 3 ? 1 : 1 + 255 / a) << "byte " << i;
            }
        }
    }
}

namespace {

// A 3x2 BMP of 16 or 32 bits whose pixels are put together by the given masks; top row red,
// green, blue, bottom row white, brown, black, all opaque.
BmpFile maskedBmp(uint32_t infoSize, uint16_t bits, uint32_t compression, std::array<uint32_t, 4> masks) {
    const uint32_t colours[2][3] = {{0xffffff, 0xc86432, 0x000000}, {0xff0000, 0x00ff00, 0x0000ff}};
    auto scaled = [](uint32_t value, uint32_t mask) -> uint32_t {
        if (!mask) return 0;
        const int shift = __builtin_ctz(mask);
        const uint32_t top = mask >> shift;
        return static_cast<uint32_t>((value * top + 127) / 255) << shift;
    };
    BmpFile bmp;
    bmp.infoSize = infoSize, bmp.width = 3, bmp.height = 2, bmp.bits = bits, bmp.compression = compression;
    std::copy(masks.begin(), masks.end(), bmp.masks);
    if (compression == 0)
        masks = bits == 16 ? std::array<uint32_t, 4>{0x7c00, 0x3e0, 0x1f, 0}
                           : std::array<uint32_t, 4>{0xff0000, 0xff00, 0xff, 0};
    for (const auto& row : colours) {
        for (uint32_t rgb : row) {
            const uint32_t pixel = scaled(rgb >> 16 & 0xff, masks[0]) | scaled(rgb >> 8 & 0xff, masks[1]) |
                                   scaled(rgb & 0xff, masks[2]) | scaled(255, masks[3]);
            putLittleEndian(bmp.rows, pixel, bits / 8);
        }
        bmp.rows.resize((bmp.rows.size() + 3) / 4 * 4, '\0');
    }
    return bmp;
}

}  // namespace

TEST(Image, BmpColourMasksReadAsImageMagickReadsThem) {
    struct Case {
        const char* name;
        BmpFile bmp;
        int tolerance = 1;  // ImageMagick shifts narrow channels up where the kit scales them to 255
    };
    const std::array<uint32_t, 4> bgrx{0xff0000, 0xff00, 0xff, 0}, rgba{0xff000000, 0xff0000, 0xff00, 0xff},
        tenBits{0x3ff00000, 0xffc00, 0x3ff, 0}, argb4444{0x0f00, 0x00f0, 0x000f, 0xf000};
    const Case cases[] = {
        {"v3 32-bit BI_RGB, fourth byte 0", maskedBmp(40, 32, 0, {})},
        {"v3 16-bit BI_RGB", maskedBmp(40, 16, 0, {}), 8},
        {"v3 32-bit bit fields BGRX", maskedBmp(40, 32, 3, bgrx)},
        {"v3 32-bit bit fields RGBX", maskedBmp(40, 32, 3, {0xff000000, 0xff0000, 0xff00, 0})},
        {"v4 32-bit RGBA", maskedBmp(108, 32, 3, rgba)},
        {"v5 32-bit RGBA", maskedBmp(124, 32, 3, rgba)},
        {"v3 32-bit 10-bit masks", maskedBmp(40, 32, 3, tenBits), 2},
        {"v4 32-bit 10-bit masks", maskedBmp(108, 32, 3, tenBits), 2},
        {"v4 16-bit 4444", maskedBmp(108, 16, 3, argb4444), 16},
        {"v5 16-bit 565", maskedBmp(124, 16, 3, {0xf800, 0x07e0, 0x001f, 0}), 8},
    };
    TempFolder tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bmp = tmp.write("picture.bmp", c.bmp.file()), png = tmp / "magick.png";
        ChildProcess convert({"/usr/bin/convert", bmp, png});
        ASSERT_GT(convert.pid(), 0) << "ImageMagick's convert is needed";
        ASSERT_EQ(convert.wait(), 0) << convert.errors();
        ofImage ours, theirs;
        ASSERT_TRUE(theirs.loadImage(png));
        ASSERT_TRUE(ours.loadImage(bmp));
        const std::vector<int> want = rgbaOf(theirs), got = rgbaOf(ours);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 4), std::vector<int>({255, 0, 0, 255}));
        int worst = 0;
        for (std::size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
        EXPECT_LE(worst, c.tolerance) << testing::PrintToString(got) << "\n   ImageMagick "
                                      << testing::PrintToString(want);
    }

    // Masks that cannot be honoured are refused, not taken for BGRA.
    const Case refused[] = {
        {"no blue", maskedBmp(108, 32, 3, {0xff0000, 0xff00, 0, 0})},
        {"overlapping", maskedBmp(108, 32, 3, {0xff0000, 0xffff00, 0xff, 0})},
        {"with a hole", maskedBmp(40, 32, 3, {0xf0f000, 0xf00, 0xff, 0})},
        {"wider than the pixel", maskedBmp(40, 16, 3, {0xff0000, 0xff00, 0xff, 0})},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string bmp = tmp.write("refused.bmp", c.bmp.file());
        ofImage image;
        const std::string err = captureStderrOf([&] { EXPECT_FALSE(image.loadImage(bmp)); });
        EXPECT_EQ(errorLinesOf(err), "[ error ] ofImage: loadImage(): couldn't load image from \"" + bmp + "\"\n");
    }
}

namespace {

// Loads the file in a child process whose address space is limited to twice the decode budget,
// so that a crash, a hang or a runaway allocation fails the case rather than the test run.
// Returns the child's wait status and its peak resident memory; its standard error goes to err.
int loadInABoundedChild(const std::string& path, std::string& err, const std::string& errFile, long& peakKiB) {
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit space{2ull << 30, 2ull << 30};
        setrlimit(RLIMIT_AS, &space);
        alarm(60);
        if (!std::freopen(errFile.c_str(), "w", stderr)) _exit(3);
        try {
            ofImage image;
            _exit(image.loadImage(path) ? 1 : 0);
        } catch (...) {
            _exit(4);  // out of memory, most likely
        }
    }
    int status = -1;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    peakKiB = usage.ru_maxrss;
    err = readBytes(errFile);
    return status;
}

}  // namespace

TEST(Image, HostileFilesAreRefusedWithoutCrashOrBloat) {
    TempFolder tmp;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(KIT_FIXTURES)) files.push_back(entry.path());
    // A 4x3 v4 BMP padded to 3 GiB; sparse, so it costs no disk.
    BmpFile small;
    small.infoSize = 108, small.width = 4, small.height = 3;
    small.rows = std::string(48, '\x7f');
    files.push_back(tmp.write("padded.bmp", small.file()));
    std::filesystem::resize_file(files.back(), 3ull << 30);
    // A 1x1 GIF after 4 million empty comments: 12 MB, that the library made 1.7 GiB of.
    std::string comments = std::string("GIF89a\1\0\1\0\x80\0\0", 13) + std::string("\0\0\0\xff\xff\xff", 6);
    for (int i = 0; i < 4000000; ++i) comments.append("\x21\xfe\0", 3);
    comments.append("\x2c\0\0\0\0\1\0\1\0\0\x02\x02\x4c\x01\0\x3b", 16);
    files.push_back(tmp.write("four-million-comments.gif", comments));
    // A 2x2 JPEG after 1.5 million comments, that libjpeg would read in a time of their square.
    const unsigned char grey[12] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    ofImage tiny;
    tiny.setFromPixels(grey, 2, 2, 3);
    ASSERT_TRUE(tiny.saveImage(tmp / "tiny.jpg"));
    std::string notes;
    for (int i = 0; i < 1500000; ++i)
        notes.append(
            "\xff\xfe\0\x03"
            "a",
            5);
    files.push_back(tmp.write("many-comments.jpg", readBytes(tmp / "tiny.jpg").insert(2, notes)));

    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::string err;
        long peakKiB = 0;
        const int status = loadInABoundedChild(path, err, tmp / "err", peakKiB);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << err;
        EXPECT_LT(peakKiB, 1 << 20) << "a file refused unread took more than the whole decode budget";
        EXPECT_NE(err.find("[ error ] ofImage: loadImage(): couldn't load image from \"" + path + "\"\n"),
                  std::string::npos)
            << err;
    }
}

TEST(Image, ACutPictureOfEachFormatIsRefusedWhole) {
    TempFolder tmp;
    struct Case {
        const char* name;
        std::vector<std::string> options;  // ImageMagick's, to write it
    };
    const Case cases[] = {
        {"baseline.jpg", {}}, {"progressive.jpg", {"-interlace", "plane"}},
        {"picture.png", {}},  {"picture.gif", {}},
        {"picture.tif", {}},  {"classic.bmp", {"bmp3:"}},
        {"v5.bmp", {}},       {"rle8.bmp", {"-type", "palette", "-compress", "RLE", "bmp3:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv{"/usr/bin/convert", "-seed", "1", "-size", "60x40", "plasma:"};
        const std::string whole = tmp / c.name;
        std::string prefix;
        for (const std::string& option : c.options) {
            if (option.back() == ':')
                prefix = option;
            else
                argv.push_back(option);
        }
        argv.push_back(prefix + whole);
        ChildProcess convert(argv);
        ASSERT_EQ(convert.wait(), 0) << convert.errors();
        ofImage image;
        ASSERT_TRUE(image.loadImage(whole));
        const std::string bytes = readBytes(whole);
        const std::string cut = tmp.write(std::string("cut-") + c.name, bytes.substr(0, bytes.size() * 3 / 4));
        const std::string err = captureStderrOf([&] { EXPECT_FALSE(image.loadImage(cut)); });
        EXPECT_EQ(errorLinesOf(err), "[ error ] ofImage: loadImage(): couldn't load image from \"" + cut + "\"\n");
    }
}
