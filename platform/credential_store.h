#pragma once

#include <string>

// The per-user credential store (the desktop's secret service).
//
// Calls block until the store has answered. They are made on the user-interface thread only.
class ICredentialStore {
public:
    enum class Status {
        Ok,
        NotFound,    // the store answered: no secret under that key
        Unavailable, // no store could be reached, or it refused access
    };

    struct Outcome {
        Status status = Status::Ok;
        std::string error; // why, when the status is not Ok (for support, never a secret)
        bool ok() const { return status == Status::Ok; }
    };

    virtual ~ICredentialStore() = default;

    virtual Outcome Write(const std::string& key, const std::string& secret) = 0;
    virtual Outcome Read(const std::string& key, std::string& secret) = 0;
    // Removing a key that is not there is Ok.
    virtual Outcome Remove(const std::string& key) = 0;
};
