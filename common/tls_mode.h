#pragma once

#include <cstdint>

// Whether the control and data connections are encrypted (item ItemTlsMode of MsgSetServer).
enum class TlsMode : std::uint32_t {
    // AUTH TLS when the server offers it; plain FTP when it refuses.
    IfOffered = 0,
    // AUTH TLS, and no login when the server refuses it.
    Require = 1,
    // Never AUTH TLS.
    Plain = 2,
};
