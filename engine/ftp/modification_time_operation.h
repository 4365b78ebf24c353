#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/ftp/operation.h"

// The modification time of a remote file: MDTM with its path, answered 213 and the time in
// UTC, YYYYMMDDHHMMSS with an optional fraction of a second. A refusal, or a time that cannot
// be read, fails with the server's text.
class CModificationTimeOperation : public COperation {
public:
    CModificationTimeOperation(IOperationHost& host, std::string path);

    OperationStep Start() override;
    OperationStep OnReply(int code, const std::string& text) override;
    // The time as ItemModificationTime, once known.
    void AddResults(CommMessage& request) const override;

    // Milliseconds since 1970 UTC, once known.
    const std::optional<std::int64_t>& Time() const { return m_time; }

private:
    std::string m_path;
    std::optional<std::int64_t> m_time;
};

// A reply's time value, "YYYYMMDDHHMMSS[.sss]" (what follows it on the line is ignored), in
// milliseconds since 1970 UTC; none when it is not a valid time.
std::optional<std::int64_t> ParseModificationTime(const std::string& text);
