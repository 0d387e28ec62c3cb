#include <winsock2.h>

#include <cerrno>

#include "platform/ftp_socket.h"

namespace kalvex::ftp_socket {

bool IdleConnectionAlive(curl_socket_t socket) {
  if (socket == CURL_SOCKET_BAD) return false;
  WSAPOLLFD entry{socket, POLLRDNORM, 0};
  int ready = ::WSAPoll(&entry, 1, 0);
  if (ready < 0) return false;
  // Readable while idle means closed or an unasked reply such as "421 timeout".
  return ready == 0;
}

void Drop(curl_socket_t socket) {
  if (socket != CURL_SOCKET_BAD) ::shutdown(socket, SD_BOTH);
}

int ErrnoOfSocketError(long os_error) {
  switch (os_error) {
    case WSAECONNREFUSED:
      return ECONNREFUSED;
    case WSAETIMEDOUT:
      return ETIMEDOUT;
    case WSAECONNRESET:
      return ECONNRESET;
    case WSAEHOSTUNREACH:
      return EHOSTUNREACH;
    case WSAENETUNREACH:
      return ENETUNREACH;
    case WSAECONNABORTED:
      return ECONNABORTED;
    case WSAEADDRNOTAVAIL:
      return EADDRNOTAVAIL;
    default:
      return static_cast<int>(os_error);
  }
}

}  // namespace kalvex::ftp_socket
