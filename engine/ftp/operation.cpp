/*
 * Builds the steps an operation hands back to its session, and supplies the default answers to
 * session events. Each builder sets the kind and the fields it needs, leaving the rest at the
 * defaults of OperationStep. The event defaults fail without asking for the control connection to
 * be closed, so an operation overrides the events its own steps can lead to. Errors pass through
 * the host before they are kept.
 */
#include "engine/ftp/operation.h"

#include "common/string_table.h"

OperationStep OperationStep::Send(std::string line) {
    OperationStep step;
    step.kind = Kind::Command;
    step.line = std::move(line);
    return step;
}

OperationStep OperationStep::Await(unsigned waitingFor) {
    OperationStep step;
    step.kind = Kind::AwaitReply;
    step.waitingFor = waitingFor;
    return step;
}

OperationStep OperationStep::Fail(bool closeControl) {
    OperationStep step;
    step.kind = Kind::Failed;
    step.closeControl = closeControl;
    return step;
}

// Events an operation does not expect end it.
OperationStep COperation::OnConnected(int) {
    return OperationStep::Fail();
}
OperationStep COperation::OnTlsStarted(const TlsCertificate*) {
    return OperationStep::Fail();
}
OperationStep COperation::OnAnswer(bool) {
    return OperationStep::Fail();
}
OperationStep COperation::OnDataConnected(int) {
    return OperationStep::Fail();
}
OperationStep COperation::OnListening(const std::string&) {
    return OperationStep::Fail();
}
OperationStep COperation::OnListenFailed(std::int32_t, int) {
    return OperationStep::Fail();
}
OperationStep COperation::OnDataOpened() {
    return OperationStep::Fail();
}
OperationStep COperation::OnData(std::size_t) {
    return OperationStep::Fail();
}
OperationStep COperation::OnDataSent() {
    return OperationStep::Fail();
}
OperationStep COperation::OnDataEnded() {
    return OperationStep::Fail();
}
OperationStep COperation::OnDataFailed(int, std::int32_t) {
    return OperationStep::Fail();
}

void COperation::Record(const OperationError& error) {
    // What Report returns is kept, not what was passed in, so Errors() holds the completed error.
    m_errors.push_back(m_host.Report(error));
}

void COperation::Record(std::int32_t errorClass, std::int32_t messageId,
                        const std::string* serverText) {
    OperationError error{errorClass, messageId, 0, std::nullopt};
    // Null leaves serverText unset, while an empty string still counts as text; either way the
    // caller keeps its string.
    if (serverText)
        error.serverText = *serverText;
    Record(error);
}

std::string CommandLine(unsigned word, const std::string& argument) {
    // A word CWD with the argument /pub gives "CWD /pub"; no line end is added here.
    return std::string(LoadString(word)) + " " + argument;
}

std::string CommandWord(unsigned word) {
    return std::string(LoadString(word));
}
