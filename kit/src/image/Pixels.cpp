#include "ofImage.h"

void ofPixels::allocate(int w, int h, int channels) {
    if (w <= 0 || h <= 0 || (channels != 3 && channels != 4)) {
        clear();
        return;
    }
    width_ = w;
    height_ = h;
    channels_ = channels;
    data_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * static_cast<std::size_t>(channels), 0);
}

void ofPixels::clear() {
    width_ = height_ = channels_ = 0;
    std::vector<unsigned char>().swap(data_);
}
