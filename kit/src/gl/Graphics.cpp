#include <GL/glew.h>

#include <vector>

#include "gl/Renderer.h"
#include "ofGraphics.h"
#include "ofLog.h"

namespace {

using kit::gl::Colour;

unsigned char channel(int value) { return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value); }

std::vector<kit::gl::Style>& styleStack() {
    static auto* stack = new std::vector<kit::gl::Style>();  // outlives the exit handler
    return *stack;
}

int matrixDepth = 0;

}  // namespace

void ofBackground(int brightness, int alpha) { ofBackground(brightness, brightness, brightness, alpha); }

void ofBackground(int r, int g, int b, int a) {
    kit::gl::clear(Colour{channel(r), channel(g), channel(b), channel(a)});
}

void ofSetColor(int gray) { ofSetColor(gray, gray, gray, 255); }
void ofSetColor(int r, int g, int b) { ofSetColor(r, g, b, 255); }
void ofSetColor(int r, int g, int b, int a) {
    kit::gl::currentStyle().colour = Colour{channel(r), channel(g), channel(b), channel(a)};
    kit::gl::applyStyle();
}

void ofPushMatrix() {
    if (!kit::gl::contextGeneration()) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ++matrixDepth;
}

void ofPopMatrix() {
    if (!kit::gl::contextGeneration()) return;
    if (matrixDepth == 0) {
        ofLogWarning("ofGraphics") << "ofPopMatrix(): no matrix was pushed";
        return;
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    --matrixDepth;
}

void ofTranslate(float x, float y, float z) {
    if (kit::gl::contextGeneration()) glTranslatef(x, y, z);
}

void ofScale(float x, float y, float z) {
    if (kit::gl::contextGeneration()) glScalef(x, y, z);
}

void ofPushStyle() { styleStack().push_back(kit::gl::currentStyle()); }

void ofPopStyle() {
    auto& stack = styleStack();
    if (stack.empty()) {
        ofLogWarning("ofGraphics") << "ofPopStyle(): no style was pushed";
        return;
    }
    kit::gl::currentStyle() = stack.back();
    stack.pop_back();
    kit::gl::applyStyle();
}

void ofFill() {
    kit::gl::currentStyle().fill = true;
    kit::gl::applyStyle();
}

void ofNoFill() {
    kit::gl::currentStyle().fill = false;
    kit::gl::applyStyle();
}

void ofEnableAlphaBlending() {
    kit::gl::currentStyle().blending = true;
    kit::gl::applyStyle();
}

void ofDisableAlphaBlending() {
    kit::gl::currentStyle().blending = false;
    kit::gl::applyStyle();
}

void ofRect(const ofRectangle& r) { ofRect(r.x, r.y, r.width, r.height); }
void ofRect(float x, float y, float w, float h) { kit::gl::fillRect(x, y, w, h); }
