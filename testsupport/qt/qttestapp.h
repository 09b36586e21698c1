#pragma once

#include <functional>

class QWidget;

// The test's application on the offscreen platform, made on first use.
void EnsureTestApplication();
// Runs `step` on the next modal dialog once it is shown (polling every 20 ms).
void WhenModalShown(std::function<void(QWidget *)> step);
