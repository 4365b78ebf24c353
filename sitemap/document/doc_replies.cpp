// What every reply from the comms thread goes through, whatever its kind: the error text, the
// message box or the playing macro, the login message and closing when the window is hidden.
// What a kind itself does on success or failure is in its room, found through HandlersFor.

#include "common/string_table.h"
#include "engine/comm_message.h"
#include "sitemap/document/navlo_doc.h"

namespace {

// An id of zero or below, or one whose text is empty, falls back to the general communications
// error.
std::string ErrorText(std::int32_t id) {
    const std::string_view text =
        id > 0 ? LoadString(static_cast<unsigned>(id)) : std::string_view();
    return std::string(text.empty() ? LoadString(IDS_COMMUNICATIONS_ERROR) : text);
}

} // namespace

void CnavloDoc::OnRequestComplete(std::uint8_t kind, CommMessage* message) {
    if (message == nullptr)
        return;
    std::int32_t errorClass = 0, id = 0;
    // A failed request takes the other path alone: no success handler runs and no login message is
    // shown.
    if (message->GetError(errorClass, id)) {
        OnRequestFailed(kind, *message, id);
        return;
    }
    const CompletionHandlers* handlers = HandlersFor(kind);
    // Zero means done, a positive result is the string id of a message to show, and -1 holds back
    // both the macro step and the closing below. A kind without a success handler counts as 0, so
    // a playing macro moves on.
    const int result =
        handlers && handlers->succeeded ? (this->*handlers->succeeded)(kind, *message) : 0;
    if (Playing() && result != -1) {
        if (result == 0)
            m_services.player->StepSucceeded();
        else
            m_services.player->StepFailed(ErrorText(result));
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
    // The player takes a single text, so the server's reply is joined to it; the message box gets
    // the reply separately, as details.
    if (Playing() && !error.reply.empty())
        error.text += ": " + error.reply;

    const CompletionHandlers* handlers = HandlersFor(kind);
    const FailureAnswer answer = handlers && handlers->answer
                                     ? (this->*handlers->answer)(kind, message, error)
                                     : FailureAnswer::Report;
    // These two answers end the handling: nothing is reported, cleaned up or closed. Any other
    // answer but Report skips only the report.
    if (answer == FailureAnswer::Reposted || answer == FailureAnswer::Cancelled)
        return;
    if (answer == FailureAnswer::Report) {
        if (Playing())
            m_services.player->StepFailed(error.text);
        else
            m_services.host->ShowMessageText(error.text, MSG_OK | MSG_ICON_STOP, error.reply);
    }
    // Runs after the report, whether or not one was made, and before the window is told to close.
    if (handlers && handlers->cleanUp)
        (this->*handlers->cleanUp)(kind, message, error);
    if (m_services.host->IsCompactMode())
        m_services.host->PostCommand(Cmd::kClose);
}
