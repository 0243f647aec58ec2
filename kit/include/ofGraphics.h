#pragma once

#include "ofRectangle.h"

// Colour is 8-bit per channel; the current colour tints pictures and text and
// fills shapes. Alpha blending is on from the start.

// Clears the colour and depth buffers to the given colour.
void ofBackground(int brightness, int alpha = 255);
void ofBackground(int r, int g, int b, int a = 255);

void ofSetColor(int gray);
void ofSetColor(int r, int g, int b);
void ofSetColor(int r, int g, int b, int a);

void ofPushMatrix();
void ofPopMatrix();
void ofTranslate(float x, float y, float z = 0);
void ofScale(float x, float y, float z = 1);

// Saves and restores the current colour, fill and blending.
void ofPushStyle();
void ofPopStyle();

void ofFill();
void ofNoFill();
void ofEnableAlphaBlending();
void ofDisableAlphaBlending();

// Rectangles are placed by their top-left corner.
void ofRect(const ofRectangle& r);
void ofRect(float x, float y, float w, float h);
