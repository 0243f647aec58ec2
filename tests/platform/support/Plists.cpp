#include "Plists.h"

#include <cstdint>
#include <vector>

namespace testsupport {
namespace {

void bigEndian(std::string& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Objects already encoded; references and offsets of four bytes each.
std::string binaryPlist(const std::vector<std::string>& objects) {
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    const uint64_t table = out.size();
    for (uint64_t offset : offsets) bigEndian(out, offset, 4);
    out.append(6, '\0');
    out.push_back(4);  // offset size
    out.push_back(4);  // reference size
    bigEndian(out, objects.size(), 8);
    bigEndian(out, 0, 8);  // the root is object 0
    bigEndian(out, table, 8);
    return out;
}

// Marker of a container or string: its type and a count, inline or as an integer after it.
std::string marker(unsigned type, uint64_t count) {
    std::string out;
    if (count < 15) {
        out.push_back(static_cast<char>(type << 4 | count));
    } else {
        out.push_back(static_cast<char>(type << 4 | 0xf));
        out.push_back(0x13);  // an eight-byte integer
        bigEndian(out, count, 8);
    }
    return out;
}

std::string text(const std::string& s) { return marker(0x5, s.size()) + s; }

std::string array(const std::vector<uint64_t>& refs) {
    std::string out = marker(0xa, refs.size());
    for (uint64_t ref : refs) bigEndian(out, ref, 4);
    return out;
}

}  // namespace

std::string nestedXmlPlist(int levels, const std::string& principal) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>NSPrincipalClass</key>";
    xml += "<string>" + principal + "</string><key>deep</key>";
    for (int i = 1; i < levels; ++i) xml += "<array>";
    for (int i = 1; i < levels; ++i) xml += "</array>";
    if (levels == 1) xml += "<true/>";
    return xml + "</dict></plist>\n";
}

std::string nestedBinaryPlist(int levels, int refs) {
    // 0: {NSPrincipalClass: "TelvaView", deep: 4}; 4 and on: the arrays.
    std::string root = marker(0xd, 2);
    for (uint64_t ref : {1, 3, 2, 4}) bigEndian(root, ref, 4);
    std::vector<std::string> objects{root, text("NSPrincipalClass"), text("TelvaView"), text("deep")};
    for (int i = 1; i < levels; ++i) {
        const uint64_t next = objects.size() + 1;
        objects.push_back(i + 1 < levels ? array(std::vector<uint64_t>(refs, next)) : array({}));
    }
    if (levels == 1) objects.push_back(std::string(1, '\x09'));  // true
    return binaryPlist(objects);
}

std::string selfHoldingBinaryPlist() { return binaryPlist({array({0})}); }

}  // namespace testsupport
