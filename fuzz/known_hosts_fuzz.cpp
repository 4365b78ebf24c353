// Known-hosts files and private key files are read from the user's disk: any bytes must be read
// without a crash, and base64 must read back what it wrote.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/sftp/key_file.h"
#include "engine/sftp/known_hosts.h"
#include "engine/sftp/ssh_key_text.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string file = [] {
        std::atexit(
            [] { ::unlink(("/tmp/known_hosts_fuzz." + std::to_string(::getpid())).c_str()); });
        return "/tmp/known_hosts_fuzz." + std::to_string(::getpid());
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    static const std::string key =
        std::string("\0\0\0\x0bssh-ed25519\0\0\0\x20", 19) + std::string(32, 'k');
    for (const std::uint16_t port : {22, 2222}) {
        const HostKeyCheck check = CheckHostKey({file}, "example.org", port, key);
        Check(check.status != HostKeyStatus::Changed || !check.oldFingerprint.empty());
        KnownHostKeyTypes({file}, "example.org", port);
    }
    IsKeyFileProtected(file);
    Check(Base64Decode(Base64Encode(bytes)) == bytes);
    KeyBlobType(bytes);
    return 0;
}
