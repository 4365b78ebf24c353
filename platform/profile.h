#pragma once

#include <string>

// The per-user profile: small named values grouped in sections, kept between runs.
//
// Reads that fail look like missing values; writes report nothing. Used on the user-interface
// thread only.
class IProfile {
public:
    virtual ~IProfile() = default;

    // The text under `section`/`key`, or an empty text when there is none.
    virtual std::string GetString(const std::string& section, const std::string& key) const = 0;
    virtual void WriteString(const std::string& section, const std::string& key,
                             const std::string& value) = 0;

    // The number under `section`/`key`, or `defaultValue` when there is none or it is not a
    // 32-bit number.
    virtual int GetInt(const std::string& section, const std::string& key,
                       int defaultValue) const = 0;
    virtual void WriteInt(const std::string& section, const std::string& key, int value) = 0;

    // Drops the value under `section`/`key`, if there is one.
    virtual void Remove(const std::string& section, const std::string& key) = 0;

    // Drops every value under `section`. Profiles that never hold a whole section (the tests'
    // in-memory ones) need not override it.
    virtual void RemoveSection(const std::string& section) { (void)section; }
};
