/*
 * Keeps secrets in a plain map that tests can fill and inspect directly. While reachable is false,
 * the three operations report Unavailable and leave the map as it is.
 */
#pragma once

#include <map>
#include <string>

#include "platform/credential_store.h"

// A credential store in memory that can be made unreachable.
class CFakeCredentialStore : public ICredentialStore {
public:
    bool reachable = true;
    std::map<std::string, std::string> secrets;

    Outcome Write(const std::string& key, const std::string& secret) override {
        if (!reachable)
            return Unreachable();
        secrets[key] = secret;
        return {};
    }
    // On failure the caller's secret keeps its old value.
    Outcome Read(const std::string& key, std::string& secret) override {
        if (!reachable)
            return Unreachable();
        auto it = secrets.find(key);
        if (it == secrets.end())
            return {Status::NotFound, "no such secret"};
        secret = it->second;
        return {};
    }
    Outcome Remove(const std::string& key) override {
        if (!reachable)
            return Unreachable();
        // Erasing an absent key gives the same outcome as erasing a present one.
        secrets.erase(key);
        return {};
    }

private:
    static Outcome Unreachable() { return {Status::Unavailable, "The name is not activatable"}; }
};
