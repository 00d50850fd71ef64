/*
 * Asks the kernel's NETLINK_SOCK_DIAG interface for every listening AF_UNIX socket with its name
 * and receive-queue length. It returns the count of the first socket whose name ends with the
 * suffix. PendingConnections sends one dump request and walks the reply datagrams, and Match
 * decodes the attributes of each socket.
 */
#include "support/PendingConnections.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace linkcore_testing {

namespace {

// The netlink header and the unix diag request, laid out as the single datagram that is sent.
struct Request {
  nlmsghdr header;
  unix_diag_req diag;
};

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// One socket of the dump: its name and, for a listener, its queue of pending connections.
std::optional<int> Match(const nlmsghdr* message, const std::string& nameSuffix) {
  const auto* diag = static_cast<const unix_diag_msg*>(NLMSG_DATA(message));
  // Bytes of attributes after the fixed unix_diag_msg; RTA_NEXT counts this down.
  int length = static_cast<int>(message->nlmsg_len - NLMSG_LENGTH(sizeof(*diag)));
  std::string name;
  std::optional<int> pending;
  for (const rtattr* attribute = reinterpret_cast<const rtattr*>(diag + 1); RTA_OK(attribute, length);
       attribute = RTA_NEXT(attribute, length)) {
    if (attribute->rta_type == UNIX_DIAG_NAME) {
      name.assign(static_cast<const char*>(RTA_DATA(attribute)), RTA_PAYLOAD(attribute));
    } else if (attribute->rta_type == UNIX_DIAG_RQLEN) {
      unix_diag_rqlen queue {};
      std::memcpy(&queue, RTA_DATA(attribute), sizeof queue);
      pending = static_cast<int>(queue.udiag_rqueue);
    }
  }
  // A socket bound with the whole address structure carries the zeros after its name.
  while (!name.empty() && name.back() == '\0') name.pop_back();
  if (!EndsWith(name, nameSuffix)) return std::nullopt;
  // This is also nullopt when a matching socket carried no queue-length attribute.
  return pending;
}

}  // namespace

std::optional<int> PendingConnections(const std::string& nameSuffix) {
  const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  Request request {};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.diag.sdiag_family = AF_UNIX;
  // Socket diagnostics reuse the TCP state numbers, so only listening sockets are dumped.
  request.diag.udiag_states = 1u << TCP_LISTEN;
  request.diag.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_RQLEN;
  std::optional<int> found;
  if (send(fd, &request, sizeof request, 0) == static_cast<ssize_t>(sizeof request)) {
    alignas(nlmsghdr) char buffer[32768];
    // A dump can span several datagrams; reading goes on until NLMSG_DONE, NLMSG_ERROR, or a recv
    // that fails or returns nothing.
    for (bool done = false; !done;) {
      ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, static_cast<unsigned>(got));
           message = NLMSG_NEXT(message, got)) {
        if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
          done = true;
          break;
        }
        // Once a count is found, the remaining messages are still read through to reach the end of
        // the dump.
        if (!found) found = Match(message, nameSuffix);
      }
    }
  }
  close(fd);
  return found;
}

}  // namespace linkcore_testing
