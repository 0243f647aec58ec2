#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Lists a folder in the order the system reads it, without hidden entries,
// keeping only allowed extensions (after the last dot, any letter case) when
// any are set. Files, folders and links are listed alike.
class ofDirectory {
public:
    ofDirectory() = default;
    explicit ofDirectory(std::string path);

    void open(std::string path);
    void allowExt(std::string extension);

    // Reads the folder; logs and lists nothing when it is missing or unreadable.
    int listDir();
    int listDir(std::string path);

    int size() const { return static_cast<int>(names_.size()); }
    std::size_t numFiles() const { return names_.size(); }

    // The folder as given, with a final "/", followed by entry i's name.
    std::string getPath(int i) const;
    std::string getName(int i) const;
    std::string path() const { return path_; }

private:
    std::string path_;
    std::vector<std::string> extensions_;
    std::vector<std::string> names_;
};
