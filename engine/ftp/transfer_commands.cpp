#include "engine/ftp/transfer_commands.h"

#include <cstdio>

#include "common/string_table.h"
#include "engine/ftp/transfer_meter.h"

std::string TypeCommand(const TransferRecord& record) {
    return std::string(LoadString(record.Ascii() ? IDS_CMD_TYPE_A : IDS_CMD_TYPE_I));
}

std::string RestartCommand(const TransferRecord& record) {
    char rest[48];
    std::snprintf(rest, sizeof rest, std::string(LoadString(IDS_CMD_REST_FORMAT)).c_str(),
                  static_cast<long long>(StartOffset(record)));
    return rest;
}
