/*
 * Negotiates a data connection as a small state machine: each call returns either Busy with the
 * next step to carry out, or Open or Failed. Passive mode tries EPSV, then PASV, then connects to
 * the port received; otherwise the host listens and the port line it supplies is sent. Refusals
 * are remembered in the shared connection state, so later set-ups skip what this server lacks.
 */
#include "engine/ftp/data_port_setup.h"

#include "common/string_table.h"
#include "engine/dialogue_log.h"
#include "engine/passive_reply.h"

CDataPortSetup::Result CDataPortSetup::Next(OperationStep step, Phase phase) {
    m_phase = phase;
    return {State::Busy, std::move(step)};
}

CDataPortSetup::Result CDataPortSetup::Finish(State state) {
    m_phase = Phase::Idle;
    // The step only fills the result: CDataOperation::FromSetup uses it for Busy alone.
    return {state, OperationStep::Fail()};
}

CDataPortSetup::Result CDataPortSetup::Start() {
    if (m_settings.dataMode == DataMode::Passive && !m_connection.passiveRefused)
        return Passive();
    return Listen();
}

CDataPortSetup::Result CDataPortSetup::Passive() {
    if (!m_connection.epsvRefused)
        return Next(OperationStep::Send(CommandWord(IDS_CMD_EPSV)), Phase::Epsv);
    return Next(OperationStep::Send(CommandWord(IDS_CMD_PASV)), Phase::Pasv);
}

CDataPortSetup::Result CDataPortSetup::Listen() {
    OperationStep step;
    step.kind = OperationStep::Kind::ListenData;
    return Next(std::move(step), Phase::Listening);
}

CDataPortSetup::Result CDataPortSetup::Connect(std::uint16_t port) {
    OperationStep step;
    step.kind = OperationStep::Kind::ConnectData;
    step.port = port;
    step.waitingFor = IDS_WAITING_DATA_CONNECTION;
    return Next(std::move(step), Phase::Connecting);
}

CDataPortSetup::Result CDataPortSetup::Unusable(const std::string& text) {
    m_owner.Record(ErrorRefused, IDS_PORT_REFUSED, &text);
    return Finish(State::Failed);
}

CDataPortSetup::Result CDataPortSetup::OnReply(int code, const std::string& text) {
    // -1 means the connection failed and is already recorded, so no second error is added.
    if (code == -1)
        return Finish(State::Failed);
    switch (m_phase) {
    case Phase::Epsv:
        if (!IsRefusal(code)) {
            const std::optional<std::uint16_t> port = ParseEpsvReply(text);
            return port ? Connect(*port) : Unusable(text);
        }
        // A refusal in the 400s is the server's trouble of the moment, not a missing command.
        if (code < 500)
            return Unusable(text);
        // Only a 5xx gets here: after a 500, PASV is sent now and in later set-ups, whereas a 425
        // fails just this set-up and EPSV is tried again next time.
        m_connection.epsvRefused = true;
        return Passive();
    case Phase::Pasv: {
        if (IsRefusal(code)) {
            if (code < 500)
                return Unusable(text);
            // The server knows no passive mode: it connects to us for the rest of the session.
            m_connection.passiveRefused = true;
            m_host.Log(LOG_STATUS, std::string(LoadString(IDS_PASSIVE_REFUSED)));
            return Listen();
        }
        // The address in the reply is not followed: the session connects to its own server.
        const std::optional<PasvReply> pasv = ParsePasvReply(text);
        return pasv ? Connect(pasv->port) : Unusable(text);
    }
    case Phase::Port:
        if (IsRefusal(code))
            return Unusable(text);
        // Open means here that the server accepted the port line; its connection is still to be
        // taken, by the OpenData step.
        return Finish(State::Open);
    // While listening or connecting the set-up expects a socket event, so a server reply in those
    // phases ends it.
    default:
        return Finish(State::Failed);
    }
}

CDataPortSetup::Result CDataPortSetup::OnDataConnected(int socketError) {
    if (socketError == 0)
        return Finish(State::Open);
    m_owner.Record(OperationError{ErrorLocal, 0, socketError, std::nullopt});
    return Finish(State::Failed);
}

CDataPortSetup::Result CDataPortSetup::OnListening(const std::string& portLine) {
    // The host is listening by now and has put its address into the line; the reply is judged in
    // Phase::Port.
    return Next(OperationStep::Send(portLine), Phase::Port);
}

CDataPortSetup::Result CDataPortSetup::OnListenFailed(std::int32_t errorClass, int socketError) {
    m_owner.Record(OperationError{errorClass, 0, socketError, std::nullopt});
    return Finish(State::Failed);
}
