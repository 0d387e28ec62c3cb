// The few socket calls of the FTP sessions that libcurl does not offer.
#pragma once

#include <curl/curl.h>

namespace kalvex::ftp_socket {

// Whether an idle control connection is still open: the peer has neither closed it
// nor sent anything unasked (an idle FTP server only speaks to say goodbye).
bool IdleConnectionAlive(curl_socket_t socket);

// Ends the connection in both directions at once, as the end of the process would:
// nothing more can be sent on it (no QUIT) and nothing is waited for.
void Drop(curl_socket_t socket);

// The errno value (for platform::SystemErrorText) of the system's error code of a failed
// socket call, as CURLINFO_OS_ERRNO gives it (on Windows a WSA code).
int ErrnoOfSocketError(long os_error);

}  // namespace kalvex::ftp_socket
