#pragma once

// The pointer's shape over the window. Each function changes the shape only when the other one
// was asked for last; before any arrow request a pointing request changes nothing.
namespace cursor {

void arrow();
void pointing();

}  // namespace cursor
