#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Ports of the loopback address for feeds served, or not served, by the tests themselves.
namespace rhv::media::capture::testing {

// Binds the socket to a free port of the loopback address; that port.
inline int BindToFreeLoopbackPort(int fd) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// A port that nothing listens on now.
inline int UnusedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int port = BindToFreeLoopbackPort(fd);
  ::close(fd);
  return port;
}

}  // namespace rhv::media::capture::testing
