// Loading a 6000x4000 JPEG and fitting it to 162x55 (82x55), then saving PNG:
// the kit, FreeImage alone, vipsthumbnail and ImageMagick, each in a process
// of its own, best wall time of three runs and the peak memory. Then hostile files that the kit
// must read in a moment, whether it shows them or refuses them.
//   kit-image-bench [WORK-FOLDER]
#include <FreeImage.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ofImage.h"
#include "ofLog.h"

namespace {

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void makeJpeg(const std::string& path) {
    const int w = 6000, h = 4000;
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 3);
    unsigned seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            unsigned char* p = &px[(static_cast<std::size_t>(y) * w + x) * 3];
            const int noise = static_cast<int>((seed >> 16) & 31);
            p[0] = static_cast<unsigned char>(x * 200 / w + noise);
            p[1] = static_cast<unsigned char>(y * 200 / h + noise);
            p[2] = static_cast<unsigned char>(((x / 40 + y / 40) & 1) * 120 + noise);
        }
    ofImage image;
    image.setFromPixels(px.data(), w, h, 3);
    image.saveImage(path, OF_IMAGE_QUALITY_BEST);
}

// A 4x3 RLE8 BMP whose 128 MiB of runs all lie past the end of its first row.
void makeRleRuns(const std::string& path) {
    const std::uint32_t runs = 64u << 20, palette = 1024, pixelsAt = 14 + 40 + palette;
    const std::uint32_t size = pixelsAt + 2 * runs + 2;
    unsigned char head[14 + 40] = {'B', 'M'};
    auto put = [&](int at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) head[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put(2, size, 4), put(10, pixelsAt, 4), put(14, 40, 4), put(18, 4, 4), put(22, 3, 4), put(26, 1, 2);
    put(28, 8, 2), put(30, 1, 4);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(head, 1, sizeof head, f);
    std::vector<unsigned char> rest(palette + 2 * static_cast<std::size_t>(runs) + 2, 0);
    for (std::size_t at = palette; at + 2 < rest.size(); at += 2) rest[at] = 0xff, rest[at + 1] = 5;
    rest[rest.size() - 1] = 1;  // end of picture
    std::fwrite(rest.data(), 1, rest.size(), f);
    std::fclose(f);
}

int kitRun(const std::string& in, const std::string& out) {
    ofImage loaded(in);
    ofImage fitted(loaded);
    fitted.resize(82, 55);
    fitted.saveImage(out);
    return fitted.getWidth() == 82 ? 0 : 1;
}

int freeImageRun(const std::string& in, const std::string& out) {
    FIBITMAP* dib = FreeImage_Load(FIF_JPEG, in.c_str(), 0);
    if (!dib) return 1;
    FIBITMAP* small = FreeImage_Rescale(dib, 82, 55, FILTER_BICUBIC);
    FreeImage_Unload(dib);
    const bool ok = small && FreeImage_Save(FIF_PNG, small, out.c_str(), 0);
    if (small) FreeImage_Unload(small);
    return ok ? 0 : 1;
}

struct Result {
    double wall = 1e9;
    long maxRssKiB = 0;
    bool ok = true;
};

Result measure(const std::vector<std::string>& argv) {
    Result result;
    for (int run = 0; run < 3; ++run) {
        const double start = now();
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        result.wall = std::min(result.wall, now() - start);
        result.maxRssKiB = std::max(result.maxRssKiB, usage.ru_maxrss);
        result.ok = result.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--kit") == 0) return kitRun(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--freeimage") == 0) return freeImageRun(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0) {
        ofSetLogLevel(OF_LOG_SILENT);
        ofImage loaded(argv[2]);
        return 0;
    }

    const std::string work = argc > 1 ? argv[1] : "/tmp";
    const std::string jpeg = work + "/kit-bench-6000x4000.jpg";
    if (access(jpeg.c_str(), R_OK) != 0) makeJpeg(jpeg);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = '\0';

    struct Contender {
        const char* name;
        std::vector<std::string> argv;
    } contenders[] = {
        {"kit (ofImage)", {self, "--kit", jpeg, work + "/kit-bench-kit.png"}},
        {"FreeImage alone", {self, "--freeimage", jpeg, work + "/kit-bench-fi.png"}},
        {"vipsthumbnail", {"/usr/bin/vipsthumbnail", jpeg, "-s", "82x55", "-o", work + "/kit-bench-vips.png"}},
        {"ImageMagick", {"/usr/bin/convert", jpeg, "-resize", "82x55", work + "/kit-bench-im.png"}},
    };
    std::printf("load + fit to 82x55 + save PNG of a 6000x4000 JPEG (best of 3)\n");
    std::printf("%-18s %10s %14s\n", "contender", "wall ms", "peak RSS MiB");
    for (const auto& c : contenders) {
        const Result r = measure(c.argv);
        std::printf("%-18s %10.1f %14.1f%s\n", c.name, r.wall * 1000, r.maxRssKiB / 1024.0, r.ok ? "" : "  (failed)");
    }

    const std::string runs = work + "/kit-bench-rle-runs.bmp";
    if (access(runs.c_str(), R_OK) != 0) makeRleRuns(runs);
    std::printf("\nhostile files through ofImage (best of 3; a moment each, well under 1 GiB)\n");
    const Result r = measure({self, "--load", runs});
    std::printf("%-36s %10.1f %14.1f%s\n", "4x3 RLE BMP, 128 MiB of runs past it", r.wall * 1000, r.maxRssKiB / 1024.0,
                r.ok ? "" : "  (failed)");
    return 0;
}
