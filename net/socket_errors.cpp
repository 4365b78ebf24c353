/*
 * Translates errno values into the program's own socket error codes with one switch, merging some
 * that differ only in detail. ECONNREFUSED, for example, becomes 10061, which SocketErrorMessage
 * turns into message id 3061.
 */
#include "net/socket_errors.h"

#include <cerrno>

int SocketErrorFromErrno(int error) {
    switch (error) {
    case 0:
        return SOCKERR_NONE;
    case EINTR:
        return SOCKERR_INTR;
    case EFAULT:
        return SOCKERR_FAULT;
    case EINVAL:
        return SOCKERR_INVAL;
    // The process's limit and the whole system's limit on open files share one code.
    case EMFILE:
    case ENFILE:
        return SOCKERR_MFILE;
    // On Linux EWOULDBLOCK has the same value, so a case of its own would be a duplicate label.
    case EAGAIN:
        return SOCKERR_WOULDBLOCK;
    case EINPROGRESS:
    case EALREADY:
        return SOCKERR_INPROGRESS;
    case ENOTSOCK:
    case EBADF:
        return SOCKERR_NOTSOCK;
    case EDESTADDRREQ:
        return SOCKERR_DESTADDRREQ;
    case EMSGSIZE:
        return SOCKERR_MSGSIZE;
    case EOPNOTSUPP:
        return SOCKERR_OPNOTSUPP;
    case EAFNOSUPPORT:
        return SOCKERR_AFNOSUPPORT;
    case EADDRINUSE:
        return SOCKERR_ADDRINUSE;
    case EADDRNOTAVAIL:
        return SOCKERR_ADDRNOTAVAIL;
    case ENETDOWN:
        return SOCKERR_NETDOWN;
    case ENETUNREACH:
        return SOCKERR_NETUNREACH;
    case ECONNABORTED:
        return SOCKERR_CONNABORTED;
    // EPIPE comes from writing to a connection that is already shut down for sending.
    case ECONNRESET:
    case EPIPE:
        return SOCKERR_CONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return SOCKERR_NOBUFS;
    case EISCONN:
        return SOCKERR_ISCONN;
    case ENOTCONN:
        return SOCKERR_NOTCONN;
    case ESHUTDOWN:
        return SOCKERR_SHUTDOWN;
    case ETIMEDOUT:
        return SOCKERR_TIMEDOUT;
    case ECONNREFUSED:
        return SOCKERR_CONNREFUSED;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return SOCKERR_HOSTUNREACH;
    default:
        return SOCKERR_NONE;
    }
}
