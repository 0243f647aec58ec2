#include "changeCursor.h"

#include "ofCursor.h"

namespace cursor {

namespace {
// The shape asked for last; it does not follow the system cursor.
bool isArrow = false;
}  // namespace

void arrow() {
    if (!isArrow) {
        ofSetCursorShape(ofCursorShape::Arrow);
    }
    isArrow = true;
}

void pointing() {
    if (isArrow) {
        ofSetCursorShape(ofCursorShape::PointingHand);
    }
    isArrow = false;
}

}  // namespace cursor
