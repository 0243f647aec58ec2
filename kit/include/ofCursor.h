#pragma once

// The system's standard pointer shapes over the kit's window.
enum class ofCursorShape { Arrow, PointingHand };

// Sets the shape; a call made before the window exists does nothing.
void ofSetCursorShape(ofCursorShape shape);
