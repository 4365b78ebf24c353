#pragma once

#include <string>

#include "common/tls_mode.h"
#include "engine/ftp/operation.h"
#include "engine/server_features.h"

// What a login uses: the user's name and password, the server's TLS choice, the certificate
// the user accepted for it (a fingerprint), and whether someone can be asked about another.
struct LoginSettings {
    std::string user;
    std::string password;
    TlsMode tlsMode = TlsMode::IfOffered;
    std::string host{}; // the name the certificate must be for
    std::string acceptedCertificate{};
    bool canAsk = true;
};

// The login: the connection, the welcome, AUTH TLS as the TLS choice says and the certificate
// checked (a question to the user, waited for, when nothing vouches for it), USER and PASS,
// PBSZ and PROT on an encrypted connection, then FEAT and, when offered, OPTS UTF8 ON. A
// refused FEAT means no features; only a lost connection is an error there.
class CLoginOperation : public COperation {
public:
    CLoginOperation(IOperationHost& host, LoginSettings settings);

    OperationStep Start() override;
    OperationStep OnReply(int code, const std::string& text) override;
    OperationStep OnTlsStarted(const TlsCertificate* certificate) override;
    OperationStep OnAnswer(bool accepted) override;
    OperationStep OnConnected(int socketError) override;
    // The login message, when there is one.
    void AddResults(CommMessage& request) const override;

    // After a login: the welcome and the PASS reply, when the PASS reply has text; what the
    // server can do; whether data connections are encrypted.
    const std::string& LoginMessage() const { return m_loginMessage; }
    const ServerFeatures& Features() const { return m_features; }
    bool ProtectData() const { return m_protectData; }

private:
    enum class State {
        Connecting,
        Welcome,
        AuthTls,
        Handshake,
        Question,
        User,
        Pass,
        Pbsz,
        Prot,
        Feat,
        Opts
    };
    OperationStep Expect(State state, OperationStep step);
    OperationStep Encrypted();
    OperationStep SendUser();
    OperationStep Protected();
    OperationStep OnWelcome(int code, const std::string& text);
    OperationStep OnAuthTls(int code, const std::string& text);
    OperationStep OnPass(int code, const std::string& text);
    OperationStep OnProtection(int code, const std::string& text);
    OperationStep OnFeatures(int code, const std::string& text);

    LoginSettings m_settings;
    State m_state = State::Connecting;
    bool m_encrypted = false;
    std::string m_askedAbout; // the fingerprint of the certificate a question is about
    std::string m_welcome;
    std::string m_passReply;
    std::string m_loginMessage;
    ServerFeatures m_features;
    bool m_protectData = false;
};
