#pragma once

#include <string>
#include <vector>

#include "sitemap/message_host.h"

// A message host that answers OK and records the string ids it was asked to show.
class CRecordingMessageHost : public IMessageHost {
public:
    std::vector<unsigned> shown;
    int ShowMessage(unsigned stringId, unsigned, const std::string&) override {
        shown.push_back(stringId);
        return MSG_RESULT_OK;
    }
};
