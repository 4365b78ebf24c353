#pragma once

// The height of the main window's top row (the comms lights and the information pane), and of
// the compact transfer window.
inline constexpr int kTopRowHeight = 86;
