#include "image/DecodeBudget.h"

#include <sstream>

namespace kit::image {

bool withinBudget(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel, std::string& reason,
                  std::uint64_t besides) {
    // The product is checked for overflow before it is compared.
    const std::uint64_t pixels = width * height;
    const bool fits = (height == 0 || pixels / height == width) && pixels <= kMaxDecodedBytes / bytesPerPixel &&
                      besides <= kMaxDecodedBytes - pixels * bytesPerPixel;
    if (fits) return true;
    std::ostringstream text;
    const long double bytes = static_cast<long double>(width) * height * bytesPerPixel + besides;
    text << width << "x" << height << " would decode to " << static_cast<std::uint64_t>(bytes / (1 << 20))
         << " MiB of pixels, more than the " << (kMaxDecodedBytes >> 20) << " MiB allowed";
    reason = text.str();
    return false;
}

}  // namespace kit::image
