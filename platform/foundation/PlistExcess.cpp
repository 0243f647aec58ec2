#include "PlistExcess.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// Where text ends after position at, or the end of xml.
size_t after(std::string_view xml, size_t at, std::string_view text) {
    const size_t found = xml.find(text, at);
    return found == std::string_view::npos ? xml.size() : found + text.size();
}

bool startsWith(std::string_view xml, size_t at, std::string_view text) {
    return xml.compare(at, text.size(), text) == 0;
}

// Only array and dict elements nest in libplist's tree; comments, CDATA, processing
// instructions and the document type may hold any text.
PlistExcess xmlExcess(std::string_view xml, unsigned maxNesting) {
    unsigned depth = 0;
    size_t at = 0;
    while ((at = xml.find('<', at)) != std::string_view::npos) {
        ++at;
        if (startsWith(xml, at, "!--")) {
            at = after(xml, at, "-->");
        } else if (startsWith(xml, at, "![CDATA[")) {
            at = after(xml, at, "]]>");
        } else if (startsWith(xml, at, "?")) {
            at = after(xml, at, "?>");
        } else if (startsWith(xml, at, "!")) {
            const size_t close = after(xml, at, ">");
            const size_t subset = after(xml, at, "[");
            at = subset < close ? after(xml, subset, "]>") : close;
        } else {
            const bool closing = startsWith(xml, at, "/");
            if (closing) ++at;
            const size_t nameEnd = std::min(xml.find_first_of(" \t\r\n/<>", at), xml.size());
            const std::string_view tag = xml.substr(at, nameEnd - at);
            const size_t close = xml.find('>', nameEnd);
            if (close == std::string_view::npos) break;
            const bool empty = xml[close - 1] == '/';
            at = close + 1;
            if (tag != "array" && tag != "dict") continue;
            if (closing) {
                if (depth > 0) --depth;
            } else if (!empty && ++depth > maxNesting) {
                return PlistExcess::Nesting;
            }
        }
    }
    return PlistExcess::None;
}

uint64_t bigEndian(const unsigned char* p, unsigned size) {
    // Wider fields count by their last eight bytes, as libplist reads them.
    if (size > 8) {
        p += size - 8;
        size = 8;
    }
    uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) value = value << 8 | p[i];
    return value;
}

// A binary plist: "bplist00", the objects, a table of their offsets, and a 32-byte trailer.
class BinaryWalk {
public:
    BinaryWalk(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    PlistExcess excess(unsigned maxNesting, uint64_t maxValues) {
        if (size_ < 8 + 32) return PlistExcess::None;
        const unsigned char* trailer = data_ + size_ - 32;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        count_ = bigEndian(trailer + 8, 8);
        const uint64_t root = bigEndian(trailer + 16, 8);
        table_ = bigEndian(trailer + 24, 8);
        const uint64_t tableEnd = size_ - 32;
        if (offsetSize_ == 0 || refSize_ == 0 || count_ == 0 || root >= count_) return PlistExcess::None;
        if (table_ < 8 || table_ >= tableEnd || count_ > (tableEnd - table_) / offsetSize_) return PlistExcess::None;
        return walk(root, maxNesting, maxValues);
    }

private:
    struct Children {
        const unsigned char* refs = nullptr;
        uint64_t count = 0;
    };

    // The references of a container object; none for any other value or for an object that
    // libplist would refuse.
    Children childrenOf(uint64_t object) const {
        const uint64_t offset = bigEndian(data_ + table_ + object * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= table_) return {};
        const unsigned char* p = data_ + offset;
        const unsigned char* limit = data_ + table_;
        const unsigned type = *p >> 4;
        uint64_t items = *p & 0x0f;
        ++p;
        if (type != 0xa && type != 0xc && type != 0xd) return {};
        if (items == 0x0f) {
            // The count follows as an integer object of 1, 2, 4 or 8 bytes.
            if (p >= limit || (*p >> 4) != 0x1) return {};
            const unsigned width = 1u << (*p & 0x0f);
            ++p;
            if (width > static_cast<uint64_t>(limit - p)) return {};
            items = bigEndian(p, width);
            p += width;
        }
        // A dictionary holds its keys' references, then its values'.
        const uint64_t refs = type == 0xd ? items * 2 : items;
        const uint64_t room = static_cast<uint64_t>(limit - p) / refSize_;
        return {p, refs < room ? refs : room};
    }

    PlistExcess walk(uint64_t root, unsigned maxNesting, uint64_t maxValues) {
        // Per object: the containers nested in it, itself included, and the values it expands
        // to (0 while unknown). Each object is walked once, however often it is referenced.
        std::vector<uint32_t> nesting(count_, 0);
        std::vector<uint64_t> values(count_, 0);
        std::vector<bool> open(count_, false);
        struct Frame {
            uint64_t object;
            Children children;
            uint64_t next;
        };
        // The containers from the root down to the one being walked.
        std::vector<Frame> path;
        auto visit = [&](uint64_t object) {
            const Children children = childrenOf(object);
            if (children.refs == nullptr) {
                values[object] = 1;
                return;
            }
            open[object] = true;
            path.push_back({object, children, 0});
        };
        visit(root);
        while (!path.empty()) {
            Frame& frame = path.back();
            if (frame.next < frame.children.count) {
                const uint64_t child = reference(frame.children, frame.next++);
                if (child >= count_) continue;
                // A plist that holds itself is nested without end.
                if (open[child]) return PlistExcess::Nesting;
                if (values[child] == 0) visit(child);
                if (path.size() > maxNesting) return PlistExcess::Nesting;
                continue;
            }
            uint32_t deepest = 0;
            uint64_t total = 1;
            for (uint64_t i = 0; i < frame.children.count; ++i) {
                const uint64_t child = reference(frame.children, i);
                if (child >= count_) continue;
                if (nesting[child] > deepest) deepest = nesting[child];
                total += values[child];
                if (total > maxValues) return PlistExcess::Values;
            }
            // Shared containers walked before under a shallower parent count here at full depth.
            if (deepest + path.size() > maxNesting) return PlistExcess::Nesting;
            nesting[frame.object] = deepest + 1;
            values[frame.object] = total;
            open[frame.object] = false;
            path.pop_back();
        }
        return PlistExcess::None;
    }

    uint64_t reference(const Children& children, uint64_t i) const {
        return bigEndian(children.refs + i * refSize_, refSize_);
    }

    const unsigned char* data_;
    size_t size_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    uint64_t count_ = 0;
    uint64_t table_ = 0;
};

}  // namespace

PlistExcess plistExcess(const char* data, size_t size, unsigned maxNesting, uint64_t maxValues) {
    if (size >= 8 && std::memcmp(data, "bplist00", 8) == 0)
        return BinaryWalk(reinterpret_cast<const unsigned char*>(data), size).excess(maxNesting, maxValues);
    return xmlExcess(std::string_view(data, size), maxNesting);
}

}  // namespace platform
