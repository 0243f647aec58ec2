#pragma once

enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1, OF_GAME_MODE = 2 };

// Size of the window's drawing surface, in drawing coordinates.
int ofGetWidth();
int ofGetHeight();
int ofGetWindowWidth();
int ofGetWindowHeight();

void ofSetWindowTitle(const char* title);

// Frames per second the loop is capped at (60 by default); 0 leaves it uncapped.
void ofSetFrameRate(int targetRate);
float ofGetFrameRate();
float ofGetTargetFrameRate();
unsigned long long ofGetFrameNum();

// Escape closes the window unless switched off.
void ofSetEscapeQuitsApp(bool quits);
bool ofGetEscapeQuitsApp();
