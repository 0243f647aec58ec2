#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// A fresh folder under the test's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("ORVELLUM_TEST_TMP");
        std::string pattern = std::string(base ? base : "/tmp") + "/kit-XXXXXX";
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes a file (and the folders above it) under this folder.
    std::string write(const std::string& name, const std::string& contents = "x") const {
        const std::string file = *this / name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }

private:
    std::string path_;
};
