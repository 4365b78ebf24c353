#pragma once

#include <cstdint>

// Which protocol a server speaks (item ItemProtocol of MsgSetServer).
enum class ServerProtocol : std::uint32_t { Ftp = 0, Sftp = 1 };
