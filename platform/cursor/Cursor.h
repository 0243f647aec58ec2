#pragma once

// Standard cursor shapes on the kit's window. Each call sets the shape; calls
// made before the window exists do nothing.
namespace platform::cursor {

void setArrow();
void setPointingHand();

}  // namespace platform::cursor
