// Intake of a big picture, from the drop on the running loader to the installed logo file, side
// by side with vipsthumbnail and ImageMagick scaling the same file to a 162x55 PNG.
// Run as root on a display, e.g.:  tests/run-isolated display build/bench/loader/loader_intake_bench
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "loaderUnderTest.h"
#include "ofImage.h"
#include "usersSandbox.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const int kRuns = 5;

// A photo-like picture: smooth gradients with grain, so the codecs have real work to do.
void writeTestPicture(const std::string& path, int w, int h, unsigned seed) {
    std::vector<unsigned char> data(static_cast<size_t>(w) * h * 3);
    unsigned state = seed;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = static_cast<int>(state >> 28);
            unsigned char* p = &data[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<unsigned char>((x * 255 / w + grain) & 255);
            p[1] = static_cast<unsigned char>((y * 255 / h + grain + static_cast<int>(seed) * 40) & 255);
            p[2] = static_cast<unsigned char>(((x + y) * 255 / (w + h) + grain) & 255);
        }
    }
    ofImage picture;
    picture.setFromPixels(data.data(), w, h, 3);
    picture.saveImage(path);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timeProgram(const std::vector<std::string>& arguments) {
    const auto start = Clock::now();
    if (runProgram(arguments) != 0) {
        std::cerr << "failed: " << arguments[0] << "\n";
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Stamp {
    long long inode = 0, nanoseconds = 0;
    bool operator==(const Stamp& o) const { return inode == o.inode && nanoseconds == o.nanoseconds; }
};

Stamp stampOf(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return {};
    }
    return {static_cast<long long>(info.st_ino), info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

}  // namespace

int main() {
    if (const std::string why = enterUsersSandbox(); !why.empty()) {
        std::cerr << "loader_intake_bench: " << why << "\n";
        return 1;
    }
    const std::string user = "orvellum-bench";
    installScreensaverFor(user);
    const std::string installed = logoFolderOf(user) + "0.png";
    const std::string folder = std::string(std::getenv("ORVELLUM_TEST_TMP")) + "/bench";
    fs::create_directories(folder);

    struct Input {
        const char* label;
        std::string a, b;
    };
    std::vector<Input> inputs = {{"6000x4000 JPEG", folder + "/a.jpg", folder + "/b.jpg"},
                                 {"4000x3000 PNG", folder + "/a.png", folder + "/b.png"}};
    writeTestPicture(inputs[0].a, 6000, 4000, 1);
    writeTestPicture(inputs[0].b, 6000, 4000, 2);
    writeTestPicture(inputs[1].a, 4000, 3000, 1);
    writeTestPicture(inputs[1].b, 4000, 3000, 2);

    LoaderUnderTest::Options options;
    options.program = LoaderUnderTest::Program::Loader;
    options.user = user;
    LoaderUnderTest loader(options);
    // The loop runs once the background shows.
    loader.waitForPixel(500, 600,
                        pictureColourAt(std::string(ORVELLUM_DIST_DIR) +
                                            "/Brennex Orvellum logo loader.app/Contents/Resources/orvellum-bg.png",
                                        500, 600));

    std::printf("%-16s %12s %16s %14s   (median of %d, seconds)\n", "picture", "loader", "vipsthumbnail", "ImageMagick",
                kRuns);
    for (const Input& input : inputs) {
        std::vector<double> loaderTimes, vipsTimes, magickTimes;
        for (int run = 0; run < kRuns; ++run) {
            // Alternate two pictures so that every drop writes a different logo.
            const std::string& file = run % 2 == 0 ? input.a : input.b;
            const Stamp before = stampOf(installed);
            const auto start = Clock::now();
            if (!loader.drop({file}, 900, 60)) {
                std::cerr << "the drop failed\n";
                return 1;
            }
            if (!eventually([&] { return !(stampOf(installed) == before); }, Seconds(120))) {
                std::cerr << "no logo was installed\n" << loader.err();
                return 1;
            }
            loaderTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());

            const std::string out = folder + "/peer.png";
            vipsTimes.push_back(timeProgram({"vipsthumbnail", file, "--size", "162x55", "-o", out}));
            magickTimes.push_back(timeProgram({"/usr/bin/convert", file, "-resize", "162x55", out}));
        }
        std::printf("%-16s %12.3f %16.3f %14.3f\n", input.label, median(loaderTimes), median(vipsTimes),
                    median(magickTimes));
    }
    std::printf(
        "loader: drop through XDND, load, bicubic fit, PNG save, atomic install; peers: load, scale, PNG save\n");
    removeUsersFolder(user);
    return 0;
}
