#include "Pictures.h"

#include "ofImage.h"

namespace testsupport {

ofImage solidPicture(int width, int height, const Rgb& colour) {
    std::vector<unsigned char> data(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < data.size(); i += 3) {
        data[i] = static_cast<unsigned char>(colour.r);
        data[i + 1] = static_cast<unsigned char>(colour.g);
        data[i + 2] = static_cast<unsigned char>(colour.b);
    }
    ofImage picture;
    picture.setFromPixels(data.data(), width, height, 3);
    return picture;
}

void writeSolidPng(const std::string& path, int width, int height, const Rgb& colour) {
    solidPicture(width, height, colour).saveImage(path);
}

std::pair<int, int> pictureSize(const std::string& path) {
    ofImage picture;
    picture.loadImage(path);
    return {static_cast<int>(picture.getWidth()), static_cast<int>(picture.getHeight())};
}

Rgb pictureColourAt(const std::string& path, int x, int y) {
    ofImage picture;
    picture.loadImage(path);
    const ofPixels& pixels = picture.getPixels();
    if (!pixels.isAllocated() || x >= pixels.getWidth() || y >= pixels.getHeight()) {
        return Rgb{-1, -1, -1};
    }
    const unsigned char* p = pixels.at(x, y);
    return Rgb{p[0], p[1], p[2]};
}

}  // namespace testsupport
