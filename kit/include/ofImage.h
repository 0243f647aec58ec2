#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ofVec3f.h"

enum ofImageQualityType {
    OF_IMAGE_QUALITY_BEST = 0,
    OF_IMAGE_QUALITY_HIGH,
    OF_IMAGE_QUALITY_MEDIUM,
    OF_IMAGE_QUALITY_LOW,
    OF_IMAGE_QUALITY_WORST
};

// 8-bit pixels, rows top to bottom, 3 (RGB) or 4 (RGBA) channels.
class ofPixels {
public:
    bool isAllocated() const { return !data_.empty(); }
    void allocate(int w, int h, int channels);
    void clear();

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    int getNumChannels() const { return channels_; }
    std::size_t size() const { return data_.size(); }

    unsigned char* getPixels() { return data_.data(); }
    const unsigned char* getPixels() const { return data_.data(); }
    unsigned char* at(int x, int y) { return data_.data() + (static_cast<std::size_t>(y) * width_ + x) * channels_; }
    const unsigned char* at(int x, int y) const {
        return data_.data() + (static_cast<std::size_t>(y) * width_ + x) * channels_;
    }

private:
    int width_ = 0, height_ = 0, channels_ = 0;
    std::vector<unsigned char> data_;
};

// A picture: pixels in memory, drawn through a texture made on first draw.
class ofImage {
public:
    ofImage();
    explicit ofImage(const std::string& path);
    ofImage(const ofImage& other);
    ofImage& operator=(const ofImage& other);
    ~ofImage();

    // Reads PNG, JPEG, GIF, TIFF or BMP, told by content or else by the name's
    // extension, whole or not at all. On failure the picture is empty and an
    // error is logged.
    bool loadImage(std::string path);

    // Writes the format of the name's extension, creating missing folders. True only when the
    // whole file is on disk; on failure a file already at the path is left as it was.
    bool saveImage(std::string path, ofImageQualityType quality = OF_IMAGE_QUALITY_BEST);

    // Bicubic resample to exactly w by h; both sides must be at least 1.
    void resize(int w, int h);

    void clear();

    float getWidth() const;
    float getHeight() const;
    ofPixels& getPixels() { return pixels_; }
    const ofPixels& getPixels() const { return pixels_; }
    bool isAllocated() const { return pixels_.isAllocated(); }

    // Sets the pixels directly, copying w*h*channels bytes (3 or 4 channels).
    void setFromPixels(const unsigned char* data, int w, int h, int channels);

    // Whole picture, top-left at the position, tinted by the current colour;
    // needs the window's context.
    void draw(float x, float y);
    void draw(float x, float y, float w, float h);
    void draw(const ofVec3f& p) { draw(p.x, p.y); }
    void draw(const ofVec3f& p, float w, float h) { draw(p.x, p.y, w, h); }

private:
    void releaseTexture();

    ofPixels pixels_;
    unsigned int texture_ = 0;
    unsigned long long textureContext_ = 0;
    bool textureStale_ = true;
};
