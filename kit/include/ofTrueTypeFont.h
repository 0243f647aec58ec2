#pragma once

#include <memory>
#include <string>

#include "ofRectangle.h"

// A TrueType font rasterised at one size; text is drawn in the current colour.
class ofTrueTypeFont {
public:
    ofTrueTypeFont();
    ~ofTrueTypeFont();
    ofTrueTypeFont(const ofTrueTypeFont&) = delete;
    ofTrueTypeFont& operator=(const ofTrueTypeFont&) = delete;

    // Resolution used by loads given dpi 0 (96 until set).
    static void setGlobalDpi(int dpi);

    // Size in points at dpi (0: the global resolution). Returns false and logs
    // when the file is no usable font. Text is drawn from glyph bitmaps, so
    // makeContours and simplifyAmt are taken and change nothing.
    bool loadFont(std::string filename, int fontsize, bool antiAliased = true, bool fullCharacterSet = false,
                  bool makeContours = false, float simplifyAmt = 0.3f, int dpi = 0);
    bool isLoaded() const;

    int getSize() const;
    float getLineHeight() const;

    // The box of the text drawn with the pen at (x, y), y being the baseline.
    ofRectangle getStringBoundingBox(std::string text, float x, float y);
    void drawString(std::string text, float x, float y);

    struct Face;

private:
    std::unique_ptr<Face> face_;
};
