#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A macro step as the document records it: the step's class and its properties by name.
struct RecordedStep {
    std::string stepClass; // "CMS_RetrieveFile", ...
    std::vector<std::pair<std::string, std::string>> properties;
};

// The macro recorder, as the document sees it: while it records, the document's commands do
// not act, they append the step they would have performed.
class IMacroRecorder {
public:
    virtual ~IMacroRecorder() = default;
    virtual bool IsRecording() const = 0;
    virtual void Record(RecordedStep step) = 0;
    // The "Server" of the last start-server step, and a way to change it after Save As.
    virtual std::string LastServerText() const = 0;
    virtual void SetLastServer(const std::string& path) = 0;
};

// The macro player, as the document's reply handling sees it: while a macro plays, errors go
// to the running step instead of a dialog.
//
// Every request the document posts while a macro plays carries the player's step token of that
// moment, and its outcome comes back with it: the player ignores an outcome whose token is not
// the running step's (a reply left over from a stopped run or from another request).
class IMacroPlayer {
public:
    virtual ~IMacroPlayer() = default;
    virtual bool IsPlaying() const = 0;
    // The token of the running step; never 0 while playing.
    virtual std::uint32_t StepToken() const = 0;
    // A failed transfer that could go on from `restartOffset`: true when the step restarts it
    // (the document then posts the same request again).
    virtual bool OfferRestart(std::uint32_t token, std::int64_t restartOffset) = 0;
    virtual void StepSucceeded(std::uint32_t token) = 0;
    virtual void StepFailed(std::uint32_t token, const std::string& errorText) = 0;
};
