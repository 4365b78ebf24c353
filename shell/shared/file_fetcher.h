#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum class FetchState : std::uint8_t { Pending, Succeeded, Failed };

// Fetches a remote file into a local path for a drag out. navlo asks its own server document;
// solvane starts a hidden "navlo -get". Called on the user-interface thread only.
class IFileFetcher {
public:
    using Handle = std::uint64_t;

    virtual ~IFileFetcher() = default;

    // Starts fetching `url` ("ftp://host[:port]/path", `size` bytes) into `localPath`. `ended`
    // is called on this thread once the fetch has ended, either way (it may come late; Poll
    // says how it went). 0 when the fetch could not start.
    virtual Handle Start(const std::string& url, std::uint64_t size, const std::string& localPath,
                         std::function<void()> ended) = 0;
    // How a started fetch stands. An unknown handle is Failed.
    virtual FetchState Poll(Handle handle) = 0;
    // The caller no longer waits for this fetch; its `ended` is not called any more.
    virtual void Abandon(Handle handle) = 0;
    // The caller no longer waits, yet the fetch goes on to its end (the copy goes where the
    // drop target asked): nothing is called, nothing can be asked about it any more.
    virtual void Release(Handle handle) = 0;
};
