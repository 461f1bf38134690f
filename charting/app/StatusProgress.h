#pragma once

#include <cstdint>

// The status strip's progress: the whole percent a fraction shows (halves to even), which
// decides whether the bar and label show (below 100) or hide.
namespace StatusProgress {
int32_t percent(float fraction);
inline bool shows(float fraction) { return percent(fraction) < 100; }
// Only a fraction within the bar's range moves it.
inline bool inRange(float fraction) { return fraction >= 0.0f && fraction <= 1.0f; }
} // namespace StatusProgress
