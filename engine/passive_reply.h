#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The data port a 229 reply to EPSV names: "Entering Extended Passive Mode (|||6446|)", where
// the delimiter may be any printable character. Nothing when the text holds no such port.
std::optional<std::uint16_t> ParseEpsvReply(const std::string& text);

// What a 227 reply to PASV names: "Entering Passive Mode (h1,h2,h3,h4,p1,p2)", with or without
// the parentheses (the first six comma-separated numbers count).
struct PasvReply {
    std::uint8_t host[4] = {};
    std::uint16_t port = 0;
};
std::optional<PasvReply> ParsePasvReply(const std::string& text);
