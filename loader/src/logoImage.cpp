#include "logoImage.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "logoFolder.h"

logoImage::logoImage(ofRectangle dropArea, int id, std::string appDir)
    : removeButton(), removeIcon(), id(0), dropArea(), dropActiveImage(), image(), isHovered(false) {
    this->dropArea = dropArea;
    this->id = id;
    isHovered = false;
    removeButton = ofRectangle(this->dropArea.x + 1, this->dropArea.y + 1, 20, 20);
    localDirectory = appDir + "/Resources/";
    fileName = ofToString(this->id) + ".png";
    installDirectory = installedLogoFolder();
    localPath = localDirectory + fileName;
    removeIcon.loadImage(appDir + "/../Resources/remove-icon.png");
    // Relative: the kit finds it in the data folder beside the application bundle.
    dropActiveImage.loadImage("image/drop-image-active.png");
}

logoImage::~logoImage() {}

void logoImage::draw() {
    ofPushMatrix();
    ofPushStyle();
    if (isHovered) {
        ofSetColor(255);
        dropActiveImage.draw(dropArea.getTopLeft());
    }
    if (image.getPixels().isAllocated()) {
        const ofVec3f position = dropArea.getCenter() - ofVec3f(image.getWidth() * 0.5f, image.getHeight() * 0.5f, 0);
        ofSetColor(255);
        image.draw(position);
    }
    ofPopStyle();
    ofPopMatrix();

    if (image.getPixels().isAllocated() && image.getWidth() > 0) {
        ofPushMatrix();
        ofPushStyle();
        ofSetColor(0);
        ofRect(removeButton);
        ofSetColor(255);
        removeIcon.draw(removeButton.getTopLeft() + ofVec3f(2.5f, 2.5f, 0), 15, 15);
        ofPopStyle();
        ofPopMatrix();
    }
}

void logoImage::saveImage() {
    if (!image.getPixels().isAllocated()) {
        return;
    }
    if (!(image.getWidth() > 0)) {
        return;
    }
    const bool saved = image.saveImage(localDirectory + fileName, OF_IMAGE_QUALITY_BEST);
    std::cout << "cp \"" << localPath << "\" \"" << installDirectory << "\"" << std::endl;
    // Whatever lies in the scratch folder after a failed save is not this picture.
    if (!saved) {
        ofLogError("logoImage") << "did not install the logo: it could not be saved to \"" << localPath << "\"";
        return;
    }
    // The screen saver's page may read the logo at any moment: it must never see half a file.
    const std::string installed = installDirectory + fileName;
    std::string reason;
    if (!ofReplaceFileWithCopy(localPath, installed, reason)) {
        ofLogError("logoImage") << "could not install the logo as \"" << installed << "\": " << reason;
    }
}

void logoImage::deleteImage() {
    image.clear();
    const std::string installed = installDirectory + fileName;
    if (::unlink(installed.c_str()) != 0 && errno != ENOENT) {
        ofLogError("logoImage") << "could not remove \"" << installed << "\": " << std::strerror(errno);
    }
}
