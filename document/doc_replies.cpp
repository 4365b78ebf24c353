// What every reply from the comms thread goes through, whatever its kind: the error text, the
// message box or the playing macro, the login message and closing when the window is hidden.
// What a kind itself does on success or failure is in its room, found through HandlersFor.

#include "common/string_table.h"
#include "document/navlo_doc.h"
#include "engine/comm_message.h"

namespace {

std::string ErrorText(std::int32_t id) {
    const std::string_view text =
        id > 0 ? LoadString(static_cast<unsigned>(id)) : std::string_view();
    return std::string(text.empty() ? LoadString(IDS_COMMUNICATIONS_ERROR) : text);
}

// Marks the reply being handled, for the requests its handling posts; nested replies (a
// worker's dialog runs the event loop) put the outer one back.
class CReplyTokenScope {
public:
    CReplyTokenScope(std::optional<std::uint32_t>& slot, std::uint32_t token)
        : m_slot(slot), m_saved(slot) {
        m_slot = token;
    }
    ~CReplyTokenScope() { m_slot = m_saved; }
    CReplyTokenScope(const CReplyTokenScope&) = delete;
    CReplyTokenScope& operator=(const CReplyTokenScope&) = delete;

private:
    std::optional<std::uint32_t>& m_slot;
    std::optional<std::uint32_t> m_saved;
};

} // namespace

void CnavloDoc::OnRequestComplete(std::uint8_t kind, CommMessage* message) {
    if (message == nullptr)
        return;
    const CReplyTokenScope scope(m_replyToken, message->stepToken);
    std::int32_t errorClass = 0, id = 0;
    if (message->GetError(errorClass, id)) {
        OnRequestFailed(kind, *message, id);
        return;
    }
    const CompletionHandlers* handlers = HandlersFor(kind);
    const int result =
        handlers && handlers->succeeded ? (this->*handlers->succeeded)(kind, *message) : 0;
    if (result != -1)
        ReleaseTarget(*message);
    if (Playing() && result != -1) {
        if (result == 0)
            m_services.player->StepSucceeded(message->stepToken);
        else
            m_services.player->StepFailed(message->stepToken, ErrorText(result));
    } else if (result > 0) {
        m_services.host->ShowMessage(static_cast<unsigned>(result), MSG_OK | MSG_ICON_EXCLAMATION,
                                     {});
    }
    if (const std::string login = message->GetText(ItemLoginMessage); !login.empty() && m_server) {
        m_server->SetDescription(login);
        m_services.host->ShowInfo(
            FormatString(IDS_LOGIN_MESSAGE_FROM, {m_server->Settings().address}), login,
            INFO_SERVER);
    }
    if (result != -1 && m_services.host->IsCompactMode())
        m_services.host->PostCommand(Cmd::kClose);
}

void CnavloDoc::OnRequestFailed(std::uint8_t kind, CommMessage& message, std::int32_t id) {
    RequestError error{id, ErrorText(id), message.GetText(ItemServerReply)};
    if (kind == DONE_GET) {
        // A script's log must say what failed: the address, then why.
        message.GetError(m_getError.errorClass, m_getError.id);
        error.text = FormatString(IDS_GET_FAILED, {m_getAddress, error.text});
    }
    if (Playing() && !error.reply.empty())
        error.text += ": " + error.reply;

    const CompletionHandlers* handlers = HandlersFor(kind);
    const FailureAnswer answer = handlers && handlers->answer
                                     ? (this->*handlers->answer)(kind, message, error)
                                     : FailureAnswer::Report;
    if (answer == FailureAnswer::Reposted)
        return;
    ReleaseTarget(message);
    if (answer == FailureAnswer::Cancelled)
        return;
    if (answer == FailureAnswer::Report) {
        if (Playing())
            m_services.player->StepFailed(message.stepToken, error.text);
        else
            m_services.host->ShowMessageText(error.text, MSG_OK | MSG_ICON_STOP, error.reply);
    }
    if (handlers && handlers->cleanUp)
        (this->*handlers->cleanUp)(kind, message, error);
    if (m_services.host->IsCompactMode())
        m_services.host->PostCommand(Cmd::kClose);
}
