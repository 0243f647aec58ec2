#pragma once

#include "ofMain.h"

#include "logoImage.h"

// The loader's application object: the kit owns it and drives it from the first frame on.
class ofApp : public ofBaseApp {
public:
    ~ofApp() override;

    void setup() override;
    void update() override;
    void draw() override;

    void windowResized(int w, int h) override;
    void keyPressed(int key) override;
    void keyReleased(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    void mouseReleased(int x, int y, int button) override;
    void dragEvent(ofDragInfo dragInfo) override;
    void gotMessage(ofMessage msg) override;

    void getContentsOfDirectory();
    bool hasInstalledScreensaver();
    void loadFileFromDialog();

    logoImage* logo = nullptr;
    ofRectangle browseButton;
    ofVec3f dropPosition;
    ofImage background;
    ofTrueTypeFont font;
};
