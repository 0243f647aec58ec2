// Every program and library of the dist tree looks for libraries only inside the tree, relative
// to its own file ($ORIGIN), so the tree works wherever it is copied.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Spawn.h"

namespace fs = std::filesystem;

namespace {

bool isElf(const fs::path& file) {
    char magic[4] = {};
    std::ifstream in(file, std::ios::binary);
    return in.read(magic, sizeof magic) && std::string(magic, 4) ==
                                               "\x7f"
                                               "ELF";
}

// The folders of the file's RUNPATH and RPATH entries, as readelf prints them.
std::vector<std::string> searchPathsOf(const fs::path& file) {
    std::string output;
    EXPECT_EQ(testsupport::runProgram({"readelf", "--dynamic", "--wide", file.string()}, &output), 0) << output;
    std::vector<std::string> paths;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("(RUNPATH)") == std::string::npos && line.find("(RPATH)") == std::string::npos) {
            continue;
        }
        const size_t open = line.find('['), close = line.rfind(']');
        std::istringstream entries(line.substr(open + 1, close - open - 1));
        for (std::string entry; std::getline(entries, entry, ':');) {
            paths.push_back(entry);
        }
    }
    return paths;
}

// Where an entry leads from the file, or empty when it does not start at $ORIGIN.
fs::path resolved(const std::string& entry, const fs::path& file) {
    for (const std::string origin : {"$ORIGIN", "${ORIGIN}"}) {
        if (entry.rfind(origin, 0) == 0 && (entry.size() == origin.size() || entry[origin.size()] == '/')) {
            return (file.parent_path().string() + entry.substr(origin.size())) / fs::path();
        }
    }
    return fs::path();
}

TEST(DistTree, EveryRunPathStartsAtTheFileAndStaysInsideTheTree) {
    const fs::path dist = fs::path(ORVELLUM_DIST_DIR).lexically_normal();
    int elves = 0;
    for (const auto& item : fs::recursive_directory_iterator(dist)) {
        if (!item.is_regular_file() || !isElf(item.path())) {
            continue;
        }
        ++elves;
        for (const std::string& entry : searchPathsOf(item.path())) {
            const fs::path target = resolved(entry, item.path());
            if (target.empty()) {
                ADD_FAILURE() << item.path() << " looks for libraries in " << entry << ", not from its own folder";
                continue;
            }
            const fs::path inside = target.lexically_normal().lexically_relative(dist);
            EXPECT_TRUE(!inside.empty() && *inside.begin() != "..")
                << item.path() << " looks for libraries outside the tree: " << entry;
        }
    }
    // saver-host, the bundles' executables and the libraries.
    EXPECT_GE(elves, 3);
}

}  // namespace
