/*
 * Plays the server's side of an FTP session from a list of steps, on a loopback port and in a
 * thread of its own, while the test drives a client against it. The CFtpScript methods only append
 * steps; the constructor opens the port and starts Run, which carries them out in order and then
 * stays connected until the client leaves. Commands, failures and uploaded bytes go into lists
 * read under m_mutex, with m_changed waking the test's waits. The connection state (m_control,
 * m_input, m_lastPort, m_passive) is used only by the server's thread and so has no lock.
 */
#include "tests/support/scripted_ftp_server.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "tests/support/loopback.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kPiecePause = 20ms;

std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

CFtpScript& CFtpScript::Send(std::string bytes) {
    return SendPieces({std::move(bytes)});
}

// The opening of a download up to the retrieve command, whose reply the caller adds.
// StartRetrieve('I', "RETR a.bin", 100) expects a data port command, TYPE I, REST 100 and RETR
// a.bin in that order. With offset 0 no REST is expected, and one that came would be recorded as a
// mismatch.
CFtpScript& CFtpScript::StartRetrieve(char type, std::string retrieve, std::int64_t restartOffset) {
    DataPort().Expect(std::string("TYPE ") + type).Send("200 ok\r\n");
    if (restartOffset != 0)
        Expect("REST " + std::to_string(restartOffset)).Send("350 Restarting\r\n");
    return Expect(std::move(retrieve));
}

CFtpScript& CFtpScript::DataPort() {
    m_steps.push_back({.kind = FtpScriptStep::Kind::DataPort});
    return *this;
}

// The reply may hold {port}, {p1} and {p2}, filled in when the step runs, as the port is not known
// while the script is written. The step reads no command, so an Expect for PASV belongs before it.
CFtpScript& CFtpScript::OfferPassive(std::string reply) {
    m_steps.push_back({.kind = FtpScriptStep::Kind::OfferPassive, .pieces = {std::move(reply)}});
    return *this;
}

CFtpScript& CFtpScript::SendPieces(std::vector<std::string> pieces) {
    m_steps.push_back({.kind = FtpScriptStep::Kind::Send, .pieces = std::move(pieces)});
    return *this;
}

CFtpScript& CFtpScript::Expect(std::string prefix) {
    m_steps.push_back({.kind = FtpScriptStep::Kind::Expect, .prefix = std::move(prefix)});
    return *this;
}

CFtpScript& CFtpScript::Pause(std::chrono::milliseconds pause) {
    m_steps.push_back({.kind = FtpScriptStep::Kind::Pause, .pause = pause});
    return *this;
}

CFtpScript& CFtpScript::Close() {
    m_steps.push_back({.kind = FtpScriptStep::Kind::Close});
    return *this;
}

CFtpScript& CFtpScript::Hold() {
    m_steps.push_back({.kind = FtpScriptStep::Kind::Hold});
    return *this;
}

CFtpScript& CFtpScript::ConnectFromOtherAddress() {
    m_steps.push_back(FtpScriptStep{.kind = FtpScriptStep::Kind::Intrude});
    return *this;
}

// Serves passive mode too: an open passive offer is used first, else the client's PORT address.
// Only the first cutAfter bytes go out; a value beyond the end sends them all.
CFtpScript& CFtpScript::AcceptPortAndSend(std::string bytes, std::size_t cutAfter, DataEnd end) {
    m_steps.push_back({.kind = FtpScriptStep::Kind::SendData,
                       .pieces = {std::move(bytes)},
                       .cutAfter = cutAfter,
                       .end = end});
    return *this;
}

CFtpScript& CFtpScript::AcceptPortAndReceive() {
    m_steps.push_back({.kind = FtpScriptStep::Kind::ReceiveData});
    return *this;
}

// The listener is ready before the thread starts, so a client may connect as soon as the
// constructor returns and waits in the backlog until a step needs it. On failure it throws with no
// thread running.
CScriptedFtpServer::CScriptedFtpServer(CFtpScript script) : m_script(std::move(script)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_wake = ::eventfd(0, EFD_CLOEXEC);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (m_listener < 0 || m_wake < 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Taken before the closes, which can change errno.
        const std::string error = ErrnoText("scripted FTP server");
        ::close(m_listener);
        ::close(m_wake);
        throw std::runtime_error(error);
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread(&CScriptedFtpServer::Run, this);
}

// The order matters: the flag is set before the write, so that the thread woken by it sees the
// flag, and the thread is joined before the descriptors it polls are closed.
CScriptedFtpServer::~CScriptedFtpServer() {
    m_stopping = true;
    const std::uint64_t one = 1;
    // Nothing reads the counter back, so m_wake stays readable and later polls return at once too.
    [[maybe_unused]] auto ignored = ::write(m_wake, &one, sizeof one);
    m_thread.join();
    ::close(m_listener);
    ::close(m_wake);
}

std::vector<std::string> CScriptedFtpServer::Commands() const {
    std::lock_guard lock(m_mutex);
    return m_commands;
}

std::vector<std::string> CScriptedFtpServer::Failures() const {
    std::lock_guard lock(m_mutex);
    return m_failures;
}

std::vector<std::string> CScriptedFtpServer::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

// Commands that came before the call count as well, so a test cannot miss one by asking late.
// False means the timeout passed first.
bool CScriptedFtpServer::WaitForCommand(std::string_view prefix,
                                        std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        for (const auto& command : m_commands)
            if (command.starts_with(prefix))
                return true;
        return false;
    });
}

bool CScriptedFtpServer::WaitUntilDone(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_done; });
}

void CScriptedFtpServer::Record(std::vector<std::string> CScriptedFtpServer::*list,
                                std::string entry) {
    {
        std::lock_guard lock(m_mutex);
        (this->*list).push_back(std::move(entry));
    }
    m_changed.notify_all();
}

void CScriptedFtpServer::Run() {
    try {
        bool going = true;
        for (const auto& step : m_script.Steps()) {
            if (!(going = RunStep(step)))
                break;
        }
        // The script is over: stay connected and silent until the client leaves.
        if (going && m_control >= 0)
            HoldUntilClosed();
    } catch (const std::exception& error) {
        Fail(std::string("scripted FTP server: ") + error.what());
    }
    CloseControl();
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
}

// False when the script cannot go on.
bool CScriptedFtpServer::RunStep(const FtpScriptStep& step) {
    using Kind = FtpScriptStep::Kind;
    // Pause and Close come before EnsureConnected because they must not wait for a client: a Pause
    // at the start can delay the accept.
    if (step.kind == Kind::Pause)
        return Sleep(step.pause);
    if (step.kind == Kind::Close) {
        CloseControl();
        return true;
    }
    // After a Close this accepts the next connection, so one script can span several sessions.
    if (!EnsureConnected())
        return false;

    switch (step.kind) {
    case Kind::Send:
        for (std::size_t i = 0; i < step.pieces.size(); ++i) {
            if (i > 0 && !Sleep(kPiecePause))
                return false;
            if (!SendAll(m_control, step.pieces[i])) {
                if (!m_stopping)
                    Fail(ErrnoText("send"));
                return false;
            }
        }
        return true;
    case Kind::Expect: {
        std::string line;
        if (!ReadLine(line)) {
            if (!m_stopping)
                Fail("connection closed while expecting \"" + step.prefix + "\"");
            return false;
        }
        // A mismatch is recorded but does not end the script, so the client still gets its replies
        // and the test sees what followed.
        if (!line.starts_with(step.prefix))
            Fail("expected \"" + step.prefix + "\", got \"" + line + "\"");
        return true;
    }
    case Kind::Hold:
        HoldUntilClosed();
        // False keeps later steps from running and Run from holding a second time.
        return false;
    case Kind::DataPort: {
        std::string line;
        if (!ReadLine(line)) {
            if (!m_stopping)
                Fail("connection closed while expecting a data port command");
            return false;
        }
        // EPSV is answered with a fresh listener. PORT needs only a 200, as ReadLine has already
        // kept its address for ConnectToPort.
        if (line.starts_with("EPSV"))
            return OfferPassivePort("229 Extended Passive Mode (|||{port}|)\r\n");
        if (!line.starts_with("PORT "))
            Fail("expected PORT or EPSV, got \"" + line + "\"");
        return SendAll(m_control, "200 ok\r\n") || m_stopping;
    }
    case Kind::OfferPassive:
        return OfferPassivePort(step.pieces.front());
    case Kind::SendData: {
        const int data = OpenData();
        if (data < 0)
            return !m_stopping;
        // A client that closes the data connection early is cancelling, not failing: the
        // script goes on with its replies.
        const std::string_view bytes = step.pieces.front();
        SendAll(data, bytes.substr(0, step.cutAfter));
        if (step.end == DataEnd::Hold) {
            char byte;
            while (WaitFor(data, POLLIN) && ::recv(data, &byte, 1, 0) > 0) {
            }
        }
        if (step.end == DataEnd::Reset) {
            // Let the client take the bytes first, so the cut falls where the script says.
            for (int waited = 0, unsent = 1; unsent > 0 && waited < 2000; waited += 5) {
                // SIOCOUTQ gives the bytes the client's side has not acknowledged yet; 0 ends the
                // wait, which lasts about 2 s at most.
                if (::ioctl(data, SIOCOUTQ, &unsent) != 0)
                    break;
                if (unsent > 0)
                    Sleep(std::chrono::milliseconds(5));
            }
            // Acknowledged bytes may still lie unread in the client's socket, and a reset can
            // throw them away.
            Sleep(std::chrono::milliseconds(100));
            const linger abort{1, 0}; // closing with a zero linger time sends RST
            ::setsockopt(data, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        ::close(data);
        return !m_stopping;
    }
    case Kind::Intrude: {
        // Another host of the loopback range knocks on the client's data port.
        const int data = ConnectToPort(0x7F000002);
        if (data < 0)
            return !m_stopping;
        char byte;
        // A close or reset by the client means it refused the stranger; bytes from it mean it took
        // the connection. The wait has no time limit of its own.
        const bool closed = WaitFor(data, POLLIN) && ::recv(data, &byte, 1, 0) <= 0;
        ::close(data);
        Record(&CScriptedFtpServer::m_received, closed ? "intruder turned away" : "intruder kept");
        return !m_stopping;
    }
    case Kind::ReceiveData: {
        const int data = OpenData();
        if (data < 0)
            return !m_stopping;
        std::string received;
        char buffer[65536];
        // The client ends its upload by closing the connection; after a reset the bytes received
        // so far are still recorded.
        while (WaitFor(data, POLLIN)) {
            const ssize_t n = ::recv(data, buffer, sizeof buffer, 0);
            if (n <= 0)
                break; // the end, or the client cancelled with a reset
            received.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(data);
        Record(&CScriptedFtpServer::m_received, std::move(received));
        return !m_stopping;
    }
    default:
        return true;
    }
}

bool CScriptedFtpServer::EnsureConnected() {
    if (m_control >= 0)
        return true;
    if (!WaitFor(m_listener, POLLIN))
        return false;
    m_control = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (m_control < 0) {
        Fail(ErrnoText("accept"));
        return false;
    }
    // Each Send goes out at once, in a segment of its own.
    const int on = 1;
    ::setsockopt(m_control, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

// False when the connection closed (or the server is stopping) before a whole line came.
bool CScriptedFtpServer::ReadLine(std::string& line) {
    for (;;) {
        if (!ReadAnyLine(line))
            return false;
        // Like a server without TLS, the script refuses AUTH, which then is not one of its
        // commands: scripts are written for plain sessions.
        if (!line.starts_with("AUTH "))
            break;
        if (!SendAll(m_control, "502 Command not implemented\r\n"))
            return false;
    }
    // Kept whichever step reads the line, so a data step uses the client's latest address: "PORT
    // 127,0,0,1,4,1" leaves "127,0,0,1,4,1".
    if (line.starts_with("PORT "))
        m_lastPort = line.substr(5);
    Record(&CScriptedFtpServer::m_commands, line);
    return true;
}

// One recv may bring part of a line or several lines. With "USER a\r\nPASS b\r\n" in m_input, the
// first call returns "USER a" and leaves the rest for the next call, which then needs no recv.
bool CScriptedFtpServer::ReadAnyLine(std::string& line) {
    std::size_t end;
    while ((end = m_input.find('\n')) == std::string::npos) {
        if (!WaitFor(m_control, POLLIN))
            return false;
        char buffer[4096];
        const ssize_t n = ::recv(m_control, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        m_input.append(buffer, static_cast<std::size_t>(n));
    }
    line = m_input.substr(0, end);
    m_input.erase(0, end + 1);
    if (line.ends_with('\r'))
        line.pop_back();
    else
        Fail("command without CRLF: \"" + line + "\"");
    return true;
}

// Reading through ReadLine keeps recording commands and refusing AUTH, though nothing else is
// answered.
void CScriptedFtpServer::HoldUntilClosed() {
    std::string line;
    while (ReadLine(line)) {
    }
}

// The data connection to the client's last PORT address, or -1 (recorded as a failure unless
// the server is stopping).
int CScriptedFtpServer::ConnectToPort(std::uint32_t source) {
    unsigned h1, h2, h3, h4, p1, p2;
    // Catches text after the sixth number: "127,0,0,1,4,1x" converts 7 fields instead of 6 and is
    // refused.
    char extra;
    if (std::sscanf(m_lastPort.c_str(), "%u,%u,%u,%u,%u,%u%c", &h1, &h2, &h3, &h4, &p1, &p2,
                    &extra) != 6 ||
        p1 > 255 || p2 > 255) {
        Fail("no usable PORT command before a data connection: \"" + m_lastPort + "\"");
        return -1;
    }
    // Never connect anywhere but this machine, whatever the client under test asks for.
    if (h1 != 127 || h2 != 0 || h3 != 0 || h4 != 1) {
        Fail("PORT to an address other than 127.0.0.1: \"" + m_lastPort + "\"");
        return -1;
    }
    const int data = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (data >= 0 && source != 0) {
        sockaddr_in from = Loopback(0);
        from.sin_addr.s_addr = htonl(source);
        ::bind(data, reinterpret_cast<const sockaddr*>(&from), sizeof from);
    }
    const sockaddr_in address = Loopback(static_cast<std::uint16_t>(p1 * 256 + p2));
    if (data < 0 || ::connect(data, reinterpret_cast<const sockaddr*>(&address), sizeof address)) {
        Fail(ErrnoText("data connection to the PORT address"));
        ::close(data);
        return -1;
    }
    return data;
}

// A new offer replaces one not yet used. For port 50000, {p1} becomes 195 and {p2} 80, as 195 *
// 256 + 80 = 50000.
bool CScriptedFtpServer::OfferPassivePort(const std::string& reply) {
    if (m_passive >= 0)
        ::close(m_passive);
    m_passive = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (m_passive < 0 ||
        ::bind(m_passive, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_passive, 1) != 0 ||
        ::getsockname(m_passive, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Fail(ErrnoText("passive listener"));
        return false;
    }
    const unsigned port = ntohs(address.sin_port);
    std::string text = reply;
    const std::pair<std::string, std::string> fields[] = {{"{port}", std::to_string(port)},
                                                          {"{p1}", std::to_string(port / 256)},
                                                          {"{p2}", std::to_string(port % 256)}};
    for (const auto& [field, value] : fields)
        for (std::size_t at; (at = text.find(field)) != std::string::npos;)
            text.replace(at, field.size(), value);
    return SendAll(m_control, text) || m_stopping;
}

// An offer serves a single data connection: m_passive is cleared and the listener closed here, so
// the next data step needs a new offer or falls back to PORT. The caller must close the returned
// descriptor; -1 means there is none.
int CScriptedFtpServer::OpenData() {
    if (m_passive < 0)
        return ConnectToPort();
    const int listener = m_passive;
    m_passive = -1;
    int data = -1;
    if (WaitFor(listener, POLLIN)) {
        data = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (data < 0)
            Fail(ErrnoText("passive accept"));
    }
    ::close(listener);
    return data;
}

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection closed by
// the client into an error return instead of a SIGPIPE, which by default ends the process. False
// covers both an error and a stop; m_stopping tells them apart.
bool CScriptedFtpServer::SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        if (!WaitFor(fd, POLLOUT))
            return false;
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// False when the server is stopping. Errors and hang-ups count as ready: the call that
// follows reports them.
bool CScriptedFtpServer::WaitFor(int fd, short events) {
    pollfd waits[2] = {{m_wake, POLLIN, 0}, {fd, events, 0}};
    while (!m_stopping) {
        const int ready = ::poll(waits, 2, -1);
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error(ErrnoText("poll"));
        if (ready > 0)
            return waits[0].revents == 0;
    }
    return false;
}

// False when the server is stopping.
bool CScriptedFtpServer::Sleep(std::chrono::milliseconds pause) {
    pollfd wake{m_wake, POLLIN, 0};
    const int ready = ::poll(&wake, 1, static_cast<int>(pause.count()));
    // 0 means the whole pause passed; a ready m_wake cuts it short.
    return ready == 0 && !m_stopping;
}

// Unread input, the PORT address and a passive offer belong to one session and go with it;
// otherwise the next client's first line could be joined to leftovers of the last one.
void CScriptedFtpServer::CloseControl() {
    if (m_control >= 0)
        ::close(m_control);
    m_control = -1;
    m_input.clear();
    m_lastPort.clear();
    if (m_passive >= 0)
        ::close(m_passive);
    m_passive = -1;
}

// Any user name and password will do, as only the command words are checked. The client must send
// FEAT straight after the login.
CFtpScript& CFtpScript::LogIn() {
    return Send("220 Scripted\r\n")
        .Expect("USER")
        .Send("331 Password\r\n")
        .Expect("PASS")
        .Send("230 In\r\n")
        .NoFeatures();
}

CFtpScript& CFtpScript::NoFeatures() {
    return Expect("FEAT").Send("502 Not implemented\r\n");
}

CFtpScript LoggedInScript() {
    return CFtpScript().LogIn();
}
