#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The X direct-save protocol ("XdndDirectSave0") on the window that owns a running drag: the
// source names the file in a property of that window, the drop target writes back the file://
// URI of where it wants the file, then asks for the "XdndDirectSave0" target and is answered
// "S" (saved), "E" (error) or "F" (fall back to another type). Only on X11; elsewhere every call
// does nothing and says so.
class CXdndDirectSave {
public:
    static constexpr char kTarget[] = "XdndDirectSave0";

    // Whether the program runs on X11, where the protocol can be offered.
    static bool Available();

    // Finds the window owning the current drag (the XdndSelection owner) and names `fileName`
    // on it. False when there is no such window or not on X11.
    bool Offer(const std::string& fileName);
    // The file:// URI the drop target wrote, or nothing when it wrote none (or Offer failed).
    std::optional<std::string> TargetUri() const;
    // Takes the property away again (the drag is over).
    void Withdraw();

private:
    std::uint32_t m_window = 0;
};
