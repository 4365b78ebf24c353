/*
 * Drives an FTP operation from start to end with no socket, so that a test can check it against
 * scripted answers. RunScript takes each step the operation asks for, notes it in the run and
 * feeds the scripted outcome to the matching callback, whose return value is the next step. The
 * recording host keeps what the operation logs, reports and posts meanwhile. Replies and data
 * pieces are used up in order, each by a cursor of its own.
 */
#include "tests/support/operation_script.h"

#include <cstring>

#include "net/socket_errors.h"

// Completes an error that names only a socket error: a message id of 0 is filled from it, while an
// id already set is kept.
OperationError CRecordingOperationHost::Report(const OperationError& error) {
    OperationError reported = error;
    if (reported.messageId == 0)
        reported.messageId = SocketErrorMessage(reported.socketError);
    if (reported.errorClass == ErrorConnection)
        ++connectionErrors;
    return reported;
}

void CRecordingOperationHost::Log(std::uint32_t colour, const std::string& text) {
    log.emplace_back(colour, text);
}

// The message lives only for this call: fill writes it, its content is copied out, and it is
// freed. A listing of 3 entries adds one 3 to batches and three records to posted; a message with
// no listing adds one record made from its texts.
void CRecordingOperationHost::PostToRequester(std::uint8_t kind,
                                              const std::function<void(CommMessage&)>& fill) {
    CommMessage* message = CommMessage::Create();
    fill(*message);
    if (!message->listing.empty())
        batches.push_back(message->listing.size());
    for (const ListedEntry& listed : message->listing)
        posted.push_back({kind, listed.name, listed.target, listed.entry, message->transfer});
    if (message->listing.empty())
        posted.push_back({kind, message->GetText(ItemArg2), message->GetText(ItemArg3),
                          std::nullopt, message->transfer});
    CommMessage::Free(message);
}

// The script is taken by value because data pieces are shortened as they are read.
OperationRun RunScript(COperation& operation, OperationScript script) {
    using Kind = OperationStep::Kind;
    OperationRun run;
    std::size_t reply = 0;
    std::size_t piece = 0;
    OperationStep step = operation.Start();
    // A broken operation must end the test, not hang it.
    for (int guard = 0; guard < 100000; ++guard) {
        switch (step.kind) {
        case Kind::Done:
        case Kind::Failed:
            run.done = step.kind == Kind::Done;
            return run;
        case Kind::Connect:
            run.steps.push_back("<connect>");
            step = operation.OnConnected(script.connectError);
            break;
        case Kind::Command:
        case Kind::AwaitReply: {
            run.steps.push_back(step.kind == Kind::Command ? step.line : "<await>");
            if (reply == script.replies.size() || script.replies[reply].code == -1) {
                ++reply;
                // Recorded before the callback runs, so the operation already holds the cause when
                // code -1 tells it of the drop.
                operation.Record(ErrorConnection, IDS_SOCK_CONN_RESET);
                step = operation.OnReply(-1, {});
                break;
            }
            const OperationScript::Reply& answer = script.replies[reply++];
            step = operation.OnReply(answer.code, answer.text);
            break;
        }
        case Kind::StartTls:
            run.steps.push_back("<tls>");
            if (!script.tlsAccepted)
                operation.Record(OperationError{ErrorConnection, 0, SOCKERR_TLS, std::nullopt});
            step = operation.OnTlsStarted(script.tlsAccepted ? &script.certificate : nullptr);
            break;
        case Kind::AskCertificate:
            run.steps.push_back("<ask " + step.certificate.fingerprint + ">");
            step = operation.OnAnswer(script.answer);
            break;
        case Kind::ConnectData:
            run.steps.push_back("<data-connect " + std::to_string(step.port) + ">");
            step = operation.OnDataConnected(script.dataConnectError);
            break;
        case Kind::ListenData:
            run.steps.push_back("<listen>");
            // No socket is opened: success hands over a fixed PORT line, whose last two numbers
            // give port 4 * 256 + 1 = 1025.
            if (script.listenFailure)
                step = operation.OnListenFailed(script.listenFailure->first,
                                                script.listenFailure->second);
            else
                step = operation.OnListening("PORT 127,0,0,1,4,1");
            break;
        case Kind::OpenData:
            run.steps.push_back("<open-data>");
            if (script.dataOpenError != 0 || script.dataOpenMessage != 0)
                step = operation.OnDataFailed(script.dataOpenError, script.dataOpenMessage);
            else
                step = operation.OnDataOpened();
            break;
        case Kind::ReceiveData: {
            if (piece == script.data.size()) {
                step = script.dataError != 0 ? operation.OnDataFailed(script.dataError)
                                             : operation.OnDataEnded();
                break;
            }
            // A piece larger than the buffer comes in several reads, as it would from a socket.
            std::string& rest = script.data[piece];
            // With a capacity of 4, a piece of 10 bytes is delivered as 4, 4 and 2; the cursor
            // moves on only once the piece is used up.
            const std::size_t got = std::min(rest.size(), step.capacity);
            std::memcpy(step.buffer, rest.data(), got);
            const std::string left = rest.substr(got);
            if (left.empty())
                ++piece;
            else
                rest = left;
            step = operation.OnData(got);
            break;
        }
        case Kind::SendData:
            // A data error strikes an upload only after at least one byte was sent, so that it
            // falls in mid-transfer; with nothing sent it comes at the end-data step.
            if (script.dataError != 0 && run.sent.size() >= 1) {
                step = operation.OnDataFailed(script.dataError);
                break;
            }
            run.sent.append(step.data);
            step = operation.OnDataSent();
            break;
        case Kind::EndData:
            run.steps.push_back("<end-data>");
            step = script.dataError != 0 ? operation.OnDataFailed(script.dataError)
                                         : operation.OnDataEnded();
            break;
        }
    }
    // Reached only when the guard runs out, so done is still false.
    return run;
}

std::pair<std::int32_t, std::int32_t> FirstError(const COperation& operation) {
    if (operation.Errors().empty())
        return {0, 0};
    return {operation.Errors().front().errorClass, operation.Errors().front().messageId};
}
