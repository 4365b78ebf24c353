#include "shell/frame/frame_command_table.h"

CFrameCommandTable::CFrameCommandTable(std::vector<FrameCommandHandler> handlers)
    : m_handlers(std::move(handlers)) {}

const FrameCommandHandler* CFrameCommandTable::Find(unsigned id) const {
    for (const FrameCommandHandler& handler : m_handlers)
        if (handler.id == id)
            return &handler;
    return nullptr;
}

std::optional<bool> CFrameCommandTable::Enabled(unsigned id) const {
    const FrameCommandHandler* handler = Find(id);
    if (handler == nullptr || !handler->enabled)
        return std::nullopt;
    return handler->enabled();
}
