#include "changeCursor.h"

#include "Cursor.h"

namespace cursor {

namespace {
// The shape asked for last; it does not follow the system cursor.
bool isArrow = false;
}  // namespace

void arrow() {
    if (!isArrow) {
        platform::cursor::setArrow();
    }
    isArrow = true;
}

void pointing() {
    if (isArrow) {
        platform::cursor::setPointingHand();
    }
    isArrow = false;
}

}  // namespace cursor
