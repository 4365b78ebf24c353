#pragma once

#include <chrono>
#include <string>
#include <vector>

// Runs a program with its input and output on /dev/null; the wall time from spawn to exit, or
// a negative duration when it could not run or failed. For timing other clients beside ours.
std::chrono::steady_clock::duration RunQuietly(const std::vector<std::string>& arguments);
