#pragma once

// A point or vector in window coordinates; z stays 0 for 2D use.
class ofVec3f {
public:
    float x, y, z;

    ofVec3f(float x = 0, float y = 0, float z = 0) : x(x), y(y), z(z) {}

    ofVec3f operator+(const ofVec3f& o) const { return ofVec3f(x + o.x, y + o.y, z + o.z); }
    ofVec3f operator-(const ofVec3f& o) const { return ofVec3f(x - o.x, y - o.y, z - o.z); }
    ofVec3f operator*(float f) const { return ofVec3f(x * f, y * f, z * f); }
    ofVec3f operator/(float f) const { return ofVec3f(x / f, y / f, z / f); }
    ofVec3f& operator+=(const ofVec3f& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    ofVec3f& operator-=(const ofVec3f& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    bool operator==(const ofVec3f& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const ofVec3f& o) const { return !(*this == o); }
};

typedef ofVec3f ofPoint;
