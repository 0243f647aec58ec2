#include "ofImage.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include <cstring>

#include "gl/Renderer.h"
#include "gl/Texture.h"
#include "image/FreeImageCodec.h"
#include "ofLog.h"
#include "ofUtils.h"

ofImage::ofImage() = default;

ofImage::ofImage(const std::string& path) { loadImage(path); }

ofImage::ofImage(const ofImage& other) : pixels_(other.pixels_) {}

ofImage& ofImage::operator=(const ofImage& other) {
    if (this != &other) {
        pixels_ = other.pixels_;
        textureStale_ = true;
    }
    return *this;
}

ofImage::~ofImage() { releaseTexture(); }

void ofImage::releaseTexture() {
    // A texture of a context that is gone went with it.
    if (texture_ && textureContext_ == kit::gl::contextGeneration()) kit::gl::deleteTexture(texture_);
    texture_ = 0;
    textureContext_ = 0;
    textureStale_ = true;
}

bool ofImage::loadImage(std::string path) {
    std::string reason;
    ofPixels loaded;
    const std::string file = ofToDataPath(path);
    // No path (a cancelled dialog) names no file to give a reason for.
    const bool ok = !path.empty() && kit::image::decodeFile(file, loaded, reason);
    if (!ok) {
        clear();
        if (!reason.empty()) ofLogError("ofImage") << "loadImage(): \"" << path << "\": " << reason;
        ofLogError("ofImage") << "loadImage(): couldn't load image from \"" << path << "\"";
        return false;
    }
    pixels_ = std::move(loaded);
    textureStale_ = true;
    return true;
}

bool ofImage::saveImage(std::string path, ofImageQualityType quality) {
    if (quality != OF_IMAGE_QUALITY_BEST)
        ofLogWarning("ofImage") << "saveImage(): quality " << static_cast<int>(quality)
                                << " requested; only best is supported for all formats";
    if (!pixels_.isAllocated()) {
        ofLogError("ofImage") << "saveImage(): no pixels to save to \"" << path << "\"";
        return false;
    }
    const std::string target = ofToDataPath(path);
    const std::string folder = Poco::Path(target).parent().toString();
    try {
        if (!folder.empty()) Poco::File(folder).createDirectories();
    } catch (const Poco::Exception& e) {
        ofLogError("ofImage") << "saveImage(): couldn't create folder \"" << folder << "\": " << e.displayText();
        return false;
    }
    std::string reason;
    if (!kit::image::encodeFile(pixels_, target, quality, reason)) {
        ofLogError("ofImage") << "saveImage(): couldn't save image to \"" << path << "\": " << reason;
        return false;
    }
    return true;
}

void ofImage::resize(int w, int h) {
    if (w <= 0 || h <= 0) {
        ofLogError("ofImage") << "resize(): invalid size " << w << "x" << h << ", both sides must be at least 1";
        return;
    }
    if (!pixels_.isAllocated() || (w == pixels_.getWidth() && h == pixels_.getHeight())) return;
    if (!kit::image::rescale(pixels_, w, h)) {
        ofLogError("ofImage") << "resize(): couldn't resize to " << w << "x" << h;
        return;
    }
    textureStale_ = true;
}

void ofImage::clear() {
    releaseTexture();
    pixels_.clear();
}

float ofImage::getWidth() const { return static_cast<float>(pixels_.getWidth()); }
float ofImage::getHeight() const { return static_cast<float>(pixels_.getHeight()); }

void ofImage::setFromPixels(const unsigned char* data, int w, int h, int channels) {
    pixels_.allocate(w, h, channels);
    if (pixels_.isAllocated()) std::memcpy(pixels_.getPixels(), data, pixels_.size());
    textureStale_ = true;
}

void ofImage::draw(float x, float y) { draw(x, y, getWidth(), getHeight()); }

void ofImage::draw(float x, float y, float w, float h) {
    if (!pixels_.isAllocated()) {
        ofLogWarning("ofImage") << "draw(): no picture loaded";
        return;
    }
    const unsigned long long context = kit::gl::contextGeneration();
    if (!context) {
        ofLogWarning("ofImage") << "draw(): no window to draw in";
        return;
    }
    if (textureContext_ != context) {
        texture_ = 0;  // made in a context that is gone
        textureStale_ = true;
    }
    if (textureStale_) {
        texture_ = kit::gl::uploadTexture(pixels_, texture_);
        textureContext_ = context;
        textureStale_ = false;
    }
    kit::gl::drawTexture(texture_, x, y, w, h);
}
