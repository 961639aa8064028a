#include "views/widgets/wheel_steps.h"

#include <algorithm>
#include <cmath>

float VREWheelNotchDelta() {
#if defined(_WIN32)
    return 120.0f / 256.0f;
#else
    // X11's figure; where a platform reports notches larger, a notch simply takes more steps.
    return 50.0f / 256.0f;
#endif
}

int VREWheelUnitsPerNotch(int minimum, int maximum, bool fine) {
    const int range = std::max(0, maximum - minimum);
    if (fine || range <= 32) return 1;
    return std::max(1, int(std::lround(range / 32.0)));
}

VREWheelTurn::VREWheelTurn(float notchDelta)
    : notch(notchDelta > 0.0f && std::isfinite(notchDelta) ? notchDelta : VREWheelNotchDelta()) {}

int VREWheelTurn::turn(const VREWheelEvent& e, bool fine, int minimum, int maximum) {
    if (e.inertial) return 0;
    float delta = std::fabs(e.deltaX) > std::fabs(e.deltaY) ? -e.deltaX : e.deltaY;
    if (e.reversed) delta = -delta;
    if (!std::isfinite(delta) || delta == 0.0f) return 0;
    const float notches = delta / notch;
    if ((notches > 0.0f) != (pending > 0.0f) && pending != 0.0f) pending = 0.0f;
    pending += notches;
    // A hair below a whole notch counts as one: the framework's fractions do not add up exactly.
    const float whole = std::trunc(pending + (pending > 0.0f ? 1e-4f : -1e-4f));
    pending -= whole;
    if (std::fabs(pending) < 1e-4f) pending = 0.0f;
    const float limit = 1024.0f; // far past any range; keeps the conversion defined
    return int(std::clamp(whole, -limit, limit)) * VREWheelUnitsPerNotch(minimum, maximum, fine);
}
