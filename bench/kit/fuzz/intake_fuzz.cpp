// libFuzzer target for the kit's picture intake, under AddressSanitizer: each input is written to
// a file and decoded as a dropped file is. Built with the benchmarks (kit_intake_fuzz); run it as
//   build/bench/kit/kit-intake-fuzz -rss_limit_mb=3000 -timeout=10 CORPUS bench/kit/fuzz/seeds
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/FreeImageCodec.h"
#include "ofLog.h"

namespace {

std::string scratchFile() {
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/kit-intake-fuzz.XXXXXX";
    const int fd = mkstemp(&path[0]);
    if (fd < 0) std::abort();
    close(fd);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        ofSetLogLevel(OF_LOG_SILENT);
        return scratchFile();
    }();
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    close(fd);
    ofPixels pixels;
    std::string reason;
    kit::image::decodeFile(path, pixels, reason);
    return 0;
}
