#pragma once

#include <optional>
#include <string>

namespace kit::image {

// The image library reads BMP files with the classic 40-byte info header but refuses the v4
// and v5 headers (108 and 124 bytes) that most tools write today. Both only add fields after
// the classic ones (colour masks, colour space, ICC profile), so such a file is given back with
// the classic header, its masks kept where the classic form puts them, and the colour table and
// pixels unchanged. nullopt for any other file, or one whose header does not hold together.
std::optional<std::string> classicBmp(const std::string& file);

// The same for the file at path, read only when its header is of the newer kind.
std::optional<std::string> classicBmpOf(const std::string& path);

}  // namespace kit::image
