// Preloaded into the application when it serves its screen over VNC: Qt's VNC server listens on
// every interface and cannot be told otherwise, so a bind to "any address" becomes a bind to the
// loopback address. Only this process is affected.

#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

extern "C" int bind(int fd, const sockaddr* address, socklen_t length) {
    using Bind = int (*)(int, const sockaddr*, socklen_t);
    static const auto realBind = reinterpret_cast<Bind>(dlsym(RTLD_NEXT, "bind"));
    if (address && address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in local;
        std::memcpy(&local, address, sizeof local);
        if (local.sin_addr.s_addr == htonl(INADDR_ANY)) {
            local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return realBind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        }
    }
    if (address && address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 local;
        std::memcpy(&local, address, sizeof local);
        if (IN6_IS_ADDR_UNSPECIFIED(&local.sin6_addr)) {
            // 127.0.0.1 as an IPv4-mapped address keeps the dual-stack socket reachable by IPv4.
            static const unsigned char mappedLoopback[16] = {0, 0, 0,    0,    0,   0, 0, 0,
                                                             0, 0, 0xFF, 0xFF, 127, 0, 0, 1};
            std::memcpy(&local.sin6_addr, mappedLoopback, sizeof mappedLoopback);
            return realBind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        }
    }
    return realBind(fd, address, length);
}
