#pragma once

#include <cstdint>
#include <string>

namespace kit::image {

// Pictures that would decode to more bytes than this are refused unread, and so are larger files.
constexpr std::uint64_t kMaxDecodedBytes = 1ull << 30;

// True when width x height pixels of the given size, plus what the decoder keeps besides, fit
// the budget; otherwise false with the reason.
bool withinBudget(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel, std::string& reason,
                  std::uint64_t besides = 0);

}  // namespace kit::image
