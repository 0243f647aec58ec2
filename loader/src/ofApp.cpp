#include "ofApp.h"

#include <unistd.h>

#include <iostream>

#include "ExecutablePath.h"
#include "changeCursor.h"
#include "logoFolder.h"
#include "pictureFit.h"

namespace {

const char* const notInstalledMessage = "Screensaver not installed";

// Scales a working copy of the picture into the drop area and hands it to the widget. A picture
// that did not load has nothing to scale by and leaves the widget's logo as it was.
void fitIntoDropArea(logoImage& widget, const ofImage& picture) {
    ofImage working(picture);
    const ofRectangle area = widget.dropArea;
    const auto size = fitToArea(working.getWidth(), working.getHeight(), area.getWidth(), area.getHeight());
    if (!size) {
        return;
    }
    working.resize(size->width, size->height);
    widget.image = working;
}

}  // namespace

ofApp::~ofApp() { delete logo; }

void ofApp::setup() {
    std::string appDir;
    if (const std::optional<std::string> folder = platform::mainExecutableFolder()) {
        appDir = *folder;
        if (chdir(appDir.c_str()) == -1) {
            ofLog(OF_LOG_ERROR, "Unable to change working directory to executable's directory.");
        }
    } else {
        ofLog(OF_LOG_ERROR, "Unable to identify executable's directory.");
    }

    ofTrueTypeFont::setGlobalDpi(72);
    font.loadFont(appDir + "/../Resources/Inconsolata-Bold.ttf", 22, true, true, false, 0.3f, 0);
    background.loadImage(appDir + "/../Resources/orvellum-bg.png");

    logo = new logoImage(ofRectangle(812, 40, 162, 55), 0, appDir);
    browseButton = ofRectangle(812, 156, 162, 35);

    getContentsOfDirectory();
}

void ofApp::update() {}

void ofApp::draw() {
    ofBackground(0, 255);

    ofPushMatrix();
    ofPushStyle();
    ofSetColor(255);
    background.draw(0, 0);
    ofPopStyle();
    ofPopMatrix();

    if (hasInstalledScreensaver()) {
        logo->draw();
    } else {
        ofSetColor(255);
        const ofRectangle box = font.getStringBoundingBox(notInstalledMessage, 0, 0);
        const float x = static_cast<float>(ofGetWidth() / 2) - box.width * 0.5f;
        const float y = static_cast<float>(ofGetHeight() / 2);
        font.drawString(notInstalledMessage, x, y);
    }

    ofSetColor(0);
}

void ofApp::windowResized(int w, int h) {
    (void)w;
    (void)h;
}

void ofApp::keyPressed(int key) { (void)key; }

void ofApp::keyReleased(int key) { (void)key; }

void ofApp::mouseMoved(int x, int y) {
    if (!hasInstalledScreensaver()) {
        return;
    }
    logo->isHovered = logo->dropArea.inside(x, y);
    if (browseButton.inside(x, y)) {
        cursor::pointing();
        return;
    }
    if (logo->removeButton.inside(x, y)) {
        cursor::pointing();
    } else {
        cursor::arrow();
    }
}

void ofApp::mouseDragged(int x, int y, int button) {
    (void)x;
    (void)y;
    (void)button;
}

void ofApp::mousePressed(int x, int y, int button) {
    (void)button;
    if (!hasInstalledScreensaver()) {
        return;
    }
    if (logo->removeButton.inside(x, y)) {
        logo->deleteImage();
    }
    if (browseButton.inside(x, y)) {
        loadFileFromDialog();
    }
}

void ofApp::mouseReleased(int x, int y, int button) {
    (void)x;
    (void)y;
    (void)button;
}

void ofApp::dragEvent(ofDragInfo dragInfo) {
    if (!hasInstalledScreensaver()) {
        return;
    }
    dropPosition = dragInfo.position;
    if (dragInfo.files.size() != 1) {
        return;
    }
    if (!logo->dropArea.inside(dropPosition)) {
        return;
    }
    std::cout << dragInfo.files[0] << std::endl;
    ofImage picture(dragInfo.files[0]);
    fitIntoDropArea(*logo, picture);
    logo->saveImage();
}

void ofApp::gotMessage(ofMessage msg) { (void)msg; }

void ofApp::getContentsOfDirectory() {
    ofDirectory directory(installedLogoFolder());
    directory.allowExt("png");
    directory.listDir();
    if (directory.size() != 0) {
        logo->image.loadImage(directory.getPath(0));
    }
}

bool ofApp::hasInstalledScreensaver() { return ofFile::doesFileExist(installedLogoFolder(), true); }

void ofApp::loadFileFromDialog() {
    const ofFileDialogResult result = ofSystemLoadDialog("Select an image", false, "");
    ofImage picture(result.getPath());
    std::cout << "file path: " << result.getPath() << std::endl;
    if (result.getPath().empty()) {
        return;
    }
    fitIntoDropArea(*logo, picture);
    logo->saveImage();
}
