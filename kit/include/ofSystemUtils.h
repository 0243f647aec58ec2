#pragma once

#include <string>

class ofFileDialogResult {
public:
    std::string getName() const { return fileName; }
    std::string getPath() const { return filePath; }

    std::string filePath;
    std::string fileName;
    bool bSuccess = false;
};

// Modal open-file dialog for one item, with no type filter. Returns when it
// closes; the path is "" after a cancel.
ofFileDialogResult ofSystemLoadDialog(std::string windowTitle = "", bool bFolderSelection = false,
                                      std::string defaultPath = "");
