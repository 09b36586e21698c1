// Error codes and texts of the sockets.

#include <cerrno>
#include <cstring>

#include "libutils/src/sysmessage.h"
#include "src/quenzellibs/abs_socket.h"

namespace QUENZELLIBS {

namespace {

// Pairs a code with its text. The text is a string literal that lives as long as the program, so
// errorText can return the pointer without a copy.
struct CodeName {
    int code;
    const char *text;
};

// Searched from the top, so the order of rows has no effect as long as each code stands here once.
// The rows 11001 to 11004 serve the codes lookupFailure gives for failed name lookups; the socket
// calls get theirs through winsockCode. Some rows hold just the symbolic name.
constexpr CodeName kWinsockTexts[] = {
    {10004, "WSAEINTR: Interrupted function call."},
    {10009, "WSAEBADF: Bad file number."},
    {10013, "WSAEACCES: Permission denied."},
    {10014, "WSAEFAULT: Bad address."},
    {10022, "WSAEINVAL: Invalid argument."},
    {10024, "WSAEMFILE: Too many open files."},
    {10035, "WSAEWOULDBLOCK: Resource temporarily unavailable."},
    {10036, "WSAEINPROGRESS: Operation now in progress."},
    {10037, "WSAEALREADY: Operation already in progress."},
    {10038, "WSAENOTSOCK: Socket operation on non-socket."},
    {10039, "WSAEDESTADDRREQ: Destination address required."},
    {10040, "WSAEMSGSIZE: Message too long."},
    {10041, "WSAEPROTOTYPE: Protocol wrong type for socket."},
    {10042, "WSAENOPROTOOPT: Bad protocol option."},
    {10043, "WSAEPROTONOSUPPORT: Protocol not supported."},
    {10044, "WSAESOCKTNOSUPPORT: Socket type not supported."},
    {10045, "WSAEOPNOTSUPP: Operation not supported."},
    {10046, "WSAEPFNOSUPPORT: Protocol family not supported."},
    {10047, "WSAEAFNOSUPPORT: Address family not supported by protocol family."},
    {10048, "WSAEADDRINUSE: Address already in use."},
    {10049, "WSAEADDRNOTAVAIL: Cannot assign requested address."},
    {10050, "WSAENETDOWN: Network is down."},
    {10051, "WSAENETUNREACH: Network is unreachable."},
    {10052, "WSAENETRESET: Network dropped connection on reset."},
    {10053, "WSAECONNABORTED: Software caused connection abort."},
    {10054, "WSAECONNRESET: Connection reset by peer."},
    {10055, "WSAENOBUFS: No buffer space available."},
    {10056, "WSAEISCONN: Socket is already connected."},
    {10057, "WSAENOTCONN: Socket is not connected."},
    {10058, "WSAESHUTDOWN: Cannot send after socket shutdown."},
    {10059, "WSAETOOMANYREFS: Too many references: cannot splice."},
    {10060, "WSAETIMEDOUT: Connection timed out."},
    {10061, "WSAECONNREFUSED: Connection refused."},
    {10062, "WSAELOOP: Too many levels of symbolic links."},
    {10063, "WSAENAMETOOLONG: File name too long."},
    {10064, "WSAEHOSTDOWN: Host is down."},
    {10065, "WSAEHOSTUNREACH: No route to host."},
    {10066, "WSAENOTEMPTY"},
    {10067, "WSAEPROCLIM"},
    {10068, "WSAEUSERS"},
    {10069, "WSAEDQUOT"},
    {10070, "WSAESTALE"},
    {10071, "WSAEREMOTE"},
    {10091, "WSASYSNOTREADY: Returned by WSAStartup(), indicating that the network subsystem is unusable."},
    {10092, "WSAVERNOTSUPPORTED: Returned by WSAStartup(), indicating that the Windows Sockets DLL cannot support "
            "this application. "},
    {10093, "WSANOTINITIALISED: Winsock not initialized."},
    {10101, "WSAEDISCON: Disconnect."},
    {10102, "WSAENOMORE"},
    {10103, "WSAECANCELLED"},
    {10104, "WSAEINVALIDPROCTABLE"},
    {10105, "WSAEINVALIDPROVIDER"},
    {10106, "WSAEPROVIDERFAILEDINIT"},
    {10107, "WSASYSCALLFAILURE"},
    {10108, "WSASERVICE_NOT_FOUND"},
    {10109, "WSATYPE_NOT_FOUND"},
    {10110, "WSA_E_NO_MORE"},
    {10111, "WSA_E_CANCELLED"},
    {10112, "WSAEREFUSED"},
    {11001, "WSAHOST_NOT_FOUND: Host not found."},
    {11002, "WSATRY_AGAIN"},
    {11003, "WSANO_RECOVERY: Nonrecoverable error."},
    {11004, "WSANO_DATA: Valid name, no data record of requested type. This error indicates that the key (name, "
            "address, and so on) was not found"},
    {11005, "WSA_QOS_RECEIVERS"},
    {11006, "WSA_QOS_SENDERS"},
    {11007, "WSA_QOS_NO_SENDERS"},
    {11008, "WSA_QOS_NO_RECEIVERS"},
    {11009, "WSA_QOS_REQUEST_CONFIRMED"},
    {11010, "WSA_QOS_ADMISSION_FAILURE"},
    {11011, "WSA_QOS_POLICY_FAILURE"},
    {11012, "WSA_QOS_BAD_STYLE"},
    {11013, "WSA_QOS_BAD_OBJECT"},
    {11014, "WSA_QOS_TRAFFIC_CTRL_ERROR"},
    {11015, "WSA_QOS_GENERIC_ERROR"},
    {997, "WSA_IO_PENDING"},
    {996, "WSA_IO_INCOMPLETE"},
    {6, "WSA_INVALID_HANDLE"},
    {87, "WSA_INVALID_PARAMETER"},
    {8, "WSA_NOT_ENOUGH_MEMORY"},
    {995, "WSA_OPERATION_ABORTED"},
};
// Stops the build when a row is added or lost by accident; a deliberate change has to adjust the
// number as well.
static_assert(sizeof kWinsockTexts / sizeof kWinsockTexts[0] == 79);

// Pairs an errno constant of the platform with the Winsock number reported in its place.
struct ErrnoCode {
    int errnoValue;
    int code;
};

// The rows use the symbolic names because errno numbers differ between platforms. On Linux
// EWOULDBLOCK has the same value as EAGAIN, so one row covers both. ESHUTDOWN and EPIPE share
// 10058, which means that a code cannot always be turned back into one errno value.
constexpr ErrnoCode kErrnoCodes[] = {
    {EINTR, 10004},        {EBADF, 10009},           {EACCES, 10013},          {EFAULT, 10014},
    {EINVAL, 10022},       {EMFILE, 10024},          {EAGAIN, 10035},          {EINPROGRESS, 10036},
    {EALREADY, 10037},     {ENOTSOCK, 10038},        {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},   {ENOPROTOOPT, 10042},     {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, 10045},   {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},       {ENETUNREACH, 10051},     {ENETRESET, 10052},
    {ECONNABORTED, 10053}, {ECONNRESET, 10054},      {ENOBUFS, 10055},         {EISCONN, 10056},
    {ENOTCONN, 10057},     {ESHUTDOWN, 10058},       {EPIPE, 10058},           {ETOOMANYREFS, 10059},
    {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061},    {ELOOP, 10062},           {ENAMETOOLONG, 10063},
    {EHOSTDOWN, 10064},    {EHOSTUNREACH, 10065},    {ENOTEMPTY, 10066},       {EUSERS, 10068},
    {EDQUOT, 10069},       {ESTALE, 10070},          {EREMOTE, 10071},
};

}  // namespace

// Takes errno from failure and the pending socket error from wait. ECONNREFUSED, for example,
// becomes 10061, for which errorText then finds "WSAECONNREFUSED: Connection refused."
int winsockCode(int errnoValue) {
    for (const ErrnoCode &entry : kErrnoCodes)
        if (entry.errnoValue == errnoValue) return entry.code;
    // An errno value without a row, such as ENOMEM, keeps its own number, so a caller's lastError
    // can hold a code outside the Winsock range. Zero also stays zero.
    return errnoValue;
}

// Returns either a literal from the table or the calling thread's buffer. A text in the buffer
// holds only until the same thread asks for another code that is not answered from the table, so a
// caller who keeps it has to copy it, as codeAndText does by joining it into a string.
const char *Abs_Socket::errorText(int code) {
    // The system's texts of 6 and 8 stand before the table's, as on the
    // system these codes come from; every other row of the table wins.
    if (code != 6 && code != 8)
        for (const CodeName &entry : kWinsockTexts)
            if (entry.code == code) return entry.text;
    // It has to outlive the call because a pointer to it is returned, and being one per thread it
    // cannot be overwritten by another thread in the middle of a read.
    thread_local char text[256];
    if (formatSystemMessage(code, text, sizeof text)) return text;
    // The fixed text keeps the result from ever being null, so callers can append it to a
    // std::string without a check.
    return "Unknown error";
}

}  // namespace QUENZELLIBS
