#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// libplist recurses once per level of nesting and copies a binary plist's shared objects at
// every reference, so a small hostile file can overflow its stack or expand past all memory.
// These bounds are checked on the bytes, before libplist sees them.
enum class PlistExcess { None, Nesting, Values };

// Nesting counts arrays and dictionaries, in XML and binary plists alike; values are counted
// in binary plists only, as libplist would expand them. Bytes that are no plist give None:
// libplist refuses them on its own.
PlistExcess plistExcess(const char* data, size_t size, unsigned maxNesting, uint64_t maxValues);

}  // namespace platform
