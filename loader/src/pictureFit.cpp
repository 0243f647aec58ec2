#include "pictureFit.h"

#include <algorithm>

std::optional<FittedSize> fitToArea(float w, float h, float areaWidth, float areaHeight) {
    const float sw = w / areaWidth;
    const float sh = h / areaHeight;
    const float scale = sh > sw ? sh : sw;
    // An empty picture gives 0 (and 0/0 would give NaN): there is no fitted size.
    if (!(scale > 0.0f)) {
        return std::nullopt;
    }
    const float newWidth = w / scale;
    const float newHeight = h / scale;
    return FittedSize{std::max(1, static_cast<int>(newWidth)), std::max(1, static_cast<int>(newHeight))};
}
