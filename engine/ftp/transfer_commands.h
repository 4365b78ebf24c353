#pragma once

#include <string>

#include "engine/transfer_record.h"

// TYPE A or TYPE I, as the record's type says.
std::string TypeCommand(const TransferRecord& record);
// REST with the record's start offset.
std::string RestartCommand(const TransferRecord& record);
