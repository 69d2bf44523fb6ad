#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vecsum {

// A claim on a name that no file has yet, held by this process until it is
// released or the process ends however it ends (SIGKILL included): a socket
// in Linux's abstract namespace, named after the folder (device and inode)
// and the name in it, which leaves nothing in the file system. Only programs
// that claim names this way see the claim: two of them that are to create
// one file learn it before either has done any work, and the second is told
// which process holds it.
class NameClaim {
public:
   NameClaim() = default;

   // Claims `base` in the folder `folder`; see held() and holder().
   NameClaim(const struct stat& folder, const std::string& base) {
      socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (socket < 0) {
         // Without sockets there is no claim, and nothing to refuse.
         free = true;
         return;
      }
      const sockaddr_un address = addressOf(folder, base);
      const socklen_t length = addressLength(address);
      if (bind(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
          listen(socket, 64) == 0) {
         free = true;
         return;
      }
      const int reason = errno;
      ::close(socket);
      socket = -1;
      if (reason != EADDRINUSE) {
         free = true;
         return;
      }
      holderPid = ask(address, length);
      // This process itself claimed it, for another name of one file: not
      // another program's, and told apart where the names are compared.
      free = holderPid == getpid();
   }

   NameClaim(NameClaim&& other) noexcept
       : socket(std::exchange(other.socket, -1))
       , free(other.free)
       , holderPid(other.holderPid) {}
   NameClaim& operator=(NameClaim&& other) noexcept {
      if (this != &other) {
         release();
         socket = std::exchange(other.socket, -1);
         free = other.free;
         holderPid = other.holderPid;
      }
      return *this;
   }
   NameClaim(const NameClaim&) = delete;
   NameClaim& operator=(const NameClaim&) = delete;
   ~NameClaim() { release(); }

   // Whether no other program holds the name (this one may, now).
   bool held() const { return free; }

   // The process that holds the name when held() is false; 0 when unknown.
   pid_t holder() const { return holderPid; }

   // " (process 1234, vecsum-report)" of the holder, for a message; empty
   // when unknown.
   std::string holderText() const {
      if (holderPid <= 0)
         return "";
      std::string command;
      std::getline(std::ifstream("/proc/" + std::to_string(holderPid) + "/comm"), command);
      return " (process " + std::to_string(holderPid) + (command.empty() ? "" : ", " + command) +
             ")";
   }

   void release() {
      if (socket >= 0)
         ::close(socket);
      socket = -1;
   }

private:
   // "\0vecsum-report:name:DEVICE:INODE:HASH", the hash (FNV-1a, 64 bits)
   // standing for the name, which may be longer than an address holds.
   static sockaddr_un addressOf(const struct stat& folder, const std::string& base) {
      std::uint64_t hash = 0xcbf29ce484222325u;
      for (const char c : base) {
         hash ^= static_cast<unsigned char>(c);
         hash *= 0x100000001b3u;
      }
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(
          address.sun_path + 1, sizeof address.sun_path - 1, "vecsum-report:name:%llx:%llx:%016llx",
          static_cast<unsigned long long>(folder.st_dev),
          static_cast<unsigned long long>(folder.st_ino), static_cast<unsigned long long>(hash));
      return address;
   }

   static socklen_t addressLength(const sockaddr_un& address) {
      return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                    std::strlen(address.sun_path + 1));
   }

   // The process that listens on `address`, asked through the socket.
   static pid_t ask(const sockaddr_un& address, socklen_t length) {
      const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (probe < 0)
         return 0;
      pid_t pid = 0;
      ucred credentials{};
      socklen_t size = sizeof credentials;
      if (connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
          getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0)
         pid = credentials.pid;
      ::close(probe);
      return pid;
   }

   int socket = -1;
   bool free = false;
   pid_t holderPid = 0;
};

} // namespace vecsum
