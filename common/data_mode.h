#pragma once

#include <cstdint>

// How data connections are made (item ItemDataMode of MsgSetServer).
enum class DataMode : std::uint32_t {
    // We connect to a port the server opens: EPSV, or PASV when the server refuses EPSV.
    // Active mode is the fallback when the server refuses both with a 5xx reply.
    Passive = 0,
    // The server connects to a port we open: PORT (EPRT on IPv6).
    Active = 1,
};
