#pragma once

// Socket failures are numbered as the message table expects them: the classic socket error
// codes (10004 interrupted, 10061 refused, ...), whose message id is the code less 7000.
enum SocketError : int {
    SOCKERR_NONE = 0,
    SOCKERR_INTR = 10004,
    SOCKERR_FAULT = 10014,
    SOCKERR_INVAL = 10022,
    SOCKERR_MFILE = 10024,
    SOCKERR_WOULDBLOCK = 10035,
    SOCKERR_INPROGRESS = 10036,
    SOCKERR_NOTSOCK = 10038,
    SOCKERR_DESTADDRREQ = 10039,
    SOCKERR_MSGSIZE = 10040,
    SOCKERR_OPNOTSUPP = 10045,
    SOCKERR_AFNOSUPPORT = 10047,
    SOCKERR_ADDRINUSE = 10048,
    SOCKERR_ADDRNOTAVAIL = 10049,
    SOCKERR_NETDOWN = 10050,
    SOCKERR_NETUNREACH = 10051,
    SOCKERR_CONNABORTED = 10053,
    SOCKERR_CONNRESET = 10054,
    SOCKERR_NOBUFS = 10055,
    SOCKERR_ISCONN = 10056,
    SOCKERR_NOTCONN = 10057,
    SOCKERR_SHUTDOWN = 10058,
    SOCKERR_TIMEDOUT = 10060,
    SOCKERR_CONNREFUSED = 10061,
    SOCKERR_HOSTUNREACH = 10065,
    // A TLS handshake, read or write failed. Numbered so that its message id, as for the
    // codes above, is the code less 7000: IDS_TLS_FAILED.
    SOCKERR_TLS = 9300,
};

// The socket error code for a POSIX errno value; 0 for one with no counterpart.
int SocketErrorFromErrno(int error);

// The message id of a socket error code (code - 7000), 0 when there is no code.
inline int SocketErrorMessage(int code) {
    return code ? code - 7000 : 0;
}
