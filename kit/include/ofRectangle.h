#pragma once

#include "ofVec3f.h"

// Axis-aligned rectangle placed by its top-left corner. Tests against it are
// strict: a point on an edge is outside.
class ofRectangle {
public:
    float x = 0, y = 0, width = 0, height = 0;

    ofRectangle() = default;
    ofRectangle(float x, float y, float w, float h) : x(x), y(y), width(w), height(h) {}

    void set(float px, float py, float w, float h) {
        x = px;
        y = py;
        width = w;
        height = h;
    }

    bool inside(float px, float py) const;
    bool inside(const ofVec3f& p) const { return inside(p.x, p.y); }

    float getX() const { return x; }
    float getY() const { return y; }
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    float getMinX() const;
    float getMaxX() const;
    float getMinY() const;
    float getMaxY() const;
    ofVec3f getCenter() const { return ofVec3f(x + width * 0.5f, y + height * 0.5f, 0); }
    ofVec3f getTopLeft() const { return ofVec3f(getMinX(), getMinY(), 0); }

    bool operator==(const ofRectangle& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const ofRectangle& o) const { return !(*this == o); }
};
