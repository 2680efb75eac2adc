#pragma once
// The results of the operations that talk to a server or work on a folder:
// 0 is success, the few codes below are the program's own, and any other
// value is an errno number (TcpClient::socketFailed moves EPERM and ENOENT
// off 1 and 2 so that an errno is never taken for one of these).

#include <cstdint>

enum ResultCode : int32_t {
    kResultOk = 0,
    // The server said no, or the connection closed, or a status line went
    // past its limit; for a folder, the message is not there.
    kResultNegative = 1,
    // A reply that cannot be read, or a refused password.
    kResultBadReply = 2,
    // The kind of mailbox does not offer the operation.
    kResultNotOffered = -1,
    // nextHeader left out a message it could not read (a folder's file):
    // errorText says which; the listing goes on at the same position.
    kResultSkipped = -2,
};
