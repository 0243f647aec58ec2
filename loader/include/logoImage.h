#pragma once

#include <string>

#include "ofMain.h"

// The one logo: its drop area and remove button, the pictures drawn there, the hover flag and
// the paths of the logo file. The application object reads and writes the members directly.
class logoImage {
public:
    logoImage(ofRectangle dropArea, int id, std::string appDir);
    ~logoImage();

    void draw();
    void saveImage();
    void deleteImage();

    ofRectangle removeButton;
    ofImage removeIcon;
    int id;
    ofRectangle dropArea;
    ofImage dropActiveImage;
    ofImage image;
    std::string fileName;
    std::string localDirectory;
    std::string installDirectory;
    std::string localPath;
    bool isHovered;

    logoImage(const logoImage&) = delete;
    logoImage& operator=(const logoImage&) = delete;
};
