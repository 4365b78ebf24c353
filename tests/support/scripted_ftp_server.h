#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// How a scripted data connection ends.
enum class DataEnd {
    Close, // an orderly close (FIN): the client sees the end of the data
    Reset, // a reset (RST): the client sees a broken connection
    Hold,  // kept open until the client closes it (a transfer the client cancels)
};

// One step of a scripted session; built with CFtpScript.
struct FtpScriptStep {
    enum class Kind {
        Send,
        Expect,
        Pause,
        Close,
        Hold,
        SendData,
        ReceiveData,
        Intrude,
        DataPort,
        OfferPassive
    };
    Kind kind = Kind::Send;
    std::vector<std::string> pieces{}; // Send: one send() each; SendData: the bytes
    std::string prefix{};              // Expect
    std::chrono::milliseconds pause{0};
    std::size_t cutAfter = std::string::npos; // SendData
    DataEnd end = DataEnd::Close;             // SendData
};

// What a CScriptedFtpServer does, step by step:
//
//   CScriptedFtpServer server(CFtpScript()
//                                 .Send("220 Hello\r\n")
//                                 .Expect("USER")
//                                 .SendPieces({"331 Pass", "word\r\n"})
//                                 .Expect("PASS")
//                                 .Send("530 No\r\n")
//                                 .Close());
//
// A step that needs the control connection while none is open first accepts the next client,
// so "... .Close().Send(...)" serves a second connection. After the last step the server keeps
// the connection open and silent, as Hold() does.
class CFtpScript {
public:
    // Exact bytes in one send(): they may lack a line end or contain NUL.
    CFtpScript& Send(std::string bytes);
    // Each piece in a send() of its own, with a short pause between, so that the client very
    // likely (not certainly) receives them separately.
    CFtpScript& SendPieces(std::vector<std::string> pieces);
    // Reads one command line and records it. A line that does not start with prefix ("" takes
    // any) or does not end with CRLF is recorded as a failure, and the script goes on.
    CFtpScript& Expect(std::string prefix);
    // The data port command, whichever mode the client uses, taken: PORT answered 200, or EPSV
    // answered 229 with a port the server listens on (see OfferPassive).
    CFtpScript& DataPort();
    // Listens on a port of 127.0.0.1 for the client's data connection and sends `reply` with
    // "{port}" replaced by its number and "{p1}", "{p2}" by its high and low bytes:
    // "229 Extended (|||{port}|)\r\n", "227 Passive (10,9,8,7,{p1},{p2})\r\n". The next data
    // step takes its connection there instead of connecting to a PORT address.
    CFtpScript& OfferPassive(std::string reply);
    // The commands a retrieve begins with, each taken: DataPort(), "TYPE type", REST when
    // `restartOffset` is not 0, then the command that starts with `retrieve` ("RETR" or
    // "RETR /path"). The script goes on with the server's answer to it.
    // A greeting and a login the server takes: "220", then USER answered 331, PASS 230 and
    // FEAT 502 (a client that comes back after a Close() is greeted the same way).
    CFtpScript& LogIn();
    // The FEAT a client sends after its login, answered as a server without features does.
    CFtpScript& NoFeatures();
    CFtpScript& StartRetrieve(char type, std::string retrieve = "RETR",
                              std::int64_t restartOffset = 0);
    CFtpScript& Pause(std::chrono::milliseconds pause);
    // Closes the control connection.
    CFtpScript& Close();
    // Never answers again: records whatever the client sends until it closes the connection or
    // the server is destroyed. The steps after it never run.
    CFtpScript& Hold();
    // Connects to the address of the client's last PORT command (127.0.0.1 only), or takes the
    // connection on the port OfferPassive() named, sends bytes,
    // or only their first cutAfter, and ends the data connection as told. A client that closes
    // the data connection first is not a failure: the script goes on.
    CFtpScript& AcceptPortAndSend(std::string bytes, std::size_t cutAfter = std::string::npos,
                                  DataEnd end = DataEnd::Close);
    // Connects to the client's PORT address from 127.0.0.2, another address of this machine,
    // and records in Received() whether the client closed that connection ("intruder turned
    // away") or kept it ("intruder kept").
    CFtpScript& ConnectFromOtherAddress();
    // Connects as above and records all the client sends until it closes.
    CFtpScript& AcceptPortAndReceive();

    const std::vector<FtpScriptStep>& Steps() const { return m_steps; }

private:
    std::vector<FtpScriptStep> m_steps;
};

// A greeting and a login the server takes: "220", then USER answered 331, PASS 230, FEAT 502.
CFtpScript LoggedInScript();

// A tiny FTP server of our own on 127.0.0.1, for replies and faults a real server will not
// give on demand. It knows no TLS: AUTH is answered 502 wherever it comes, and is not recorded. It
// listens as soon as it is constructed (clients may connect at once) and plays its script on a
// thread of its own. Anything unexpected (a command other than the script's, a lost connection, a
// PORT elsewhere) is recorded in Failures(), never thrown. The accessors may be called from any
// thread; the destructor stops the script wherever it is, closes every connection and joins.
class CScriptedFtpServer {
public:
    explicit CScriptedFtpServer(CFtpScript script);
    ~CScriptedFtpServer();
    CScriptedFtpServer(const CScriptedFtpServer&) = delete;
    CScriptedFtpServer& operator=(const CScriptedFtpServer&) = delete;

    std::uint16_t Port() const { return m_port; }

    // Command lines received, without their line ends, in order.
    std::vector<std::string> Commands() const;
    std::vector<std::string> Failures() const;
    // What each AcceptPortAndReceive() step received.
    std::vector<std::string> Received() const;

    // Waits until a command starting with prefix has been recorded.
    bool WaitForCommand(std::string_view prefix,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Waits until the script is over and its last connection closed (by the script, or by the
    // client while the server held it).
    bool WaitUntilDone(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    void Run();
    bool RunStep(const FtpScriptStep& step);
    bool EnsureConnected();
    // The next command line, recorded; AUTH is refused on the way (see the definition).
    bool ReadLine(std::string& line);
    bool ReadAnyLine(std::string& line);
    void HoldUntilClosed();
    // Connects to the last PORT address, from `source` (host order) when not 0.
    int ConnectToPort(std::uint32_t source = 0);
    // Opens the passive listener and sends `reply` with its port filled in.
    bool OfferPassivePort(const std::string& reply);
    // The data connection: accepted on the passive listener when one is open, else made to the
    // last PORT address. -1 on failure (recorded unless stopping).
    int OpenData();
    bool SendAll(int fd, std::string_view bytes);
    bool WaitFor(int fd, short events);
    bool Sleep(std::chrono::milliseconds pause);
    void CloseControl();
    void Record(std::vector<std::string> CScriptedFtpServer::*list, std::string entry);
    void Fail(std::string what) { Record(&CScriptedFtpServer::m_failures, std::move(what)); }

    const CFtpScript m_script;
    int m_listener = -1;
    int m_wake = -1; // an eventfd: the destructor's signal to stop waiting
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};

    // Only the script's thread touches these.
    int m_control = -1;
    std::string m_input;    // received but not yet read as a line
    std::string m_lastPort; // the arguments of the last PORT command
    int m_passive = -1;     // the listener a passive reply named, until its connection comes

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_commands;
    std::vector<std::string> m_failures;
    std::vector<std::string> m_received;
    bool m_done = false;

    std::thread m_thread; // last: starts once everything above is ready
};
