/*
 * Loopback servers for the preset-bar tests. HttpTestServer binds a loopback TCP port picked by
 * the system, accepts connections one at a time on its own thread, records each request under a
 * lock, and answers in the chosen behaviour. SilentNameServer holds UDP port 53 on loopback and
 * only counts queries. RefusingPort binds a port but never listens, so connections to it are
 * refused. bringLoopbackUp raises the lo interface. Threads poll in 20 ms slices and check a
 * stopping flag, so each destructor sets the flag and joins before closing sockets.
 */
#include "HttpTestServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bar_testing
{
namespace
{
// The port is left at 0 so the system picks a free one; getsockname then writes that port back
// into address, which callers read with ntohs.
int boundSocket (sockaddr_in& address)
{
    const int s = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (s < 0 || bind (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        throw std::runtime_error ("cannot bind a local socket");

    socklen_t length = sizeof (address);
    getsockname (s, reinterpret_cast<sockaddr*> (&address), &length);
    return s;
}

// A thread blocked here notices stopping within about 20 ms. It returns false only once stopping
// is set.
bool waitReadable (int fd, const std::atomic<bool>& stopping)
{
    while (!stopping)
    {
        pollfd p{ fd, POLLIN, 0 };

        if (poll (&p, 1, 20) > 0)
            return true;
    }

    return false;
}
} // namespace

HttpTestServer::HttpTestServer (std::string bodyToSend, Behaviour behaviourToUse)
    : body (std::move (bodyToSend))
    , behaviour (behaviourToUse)
{
    sockaddr_in address;
    listener = boundSocket (address);
    listeningPort = ntohs (address.sin_port);
    // serve handles one connection at a time, so further clients wait in this backlog of 8.
    listen (listener, 8);
    thread = std::thread ([this] { serve(); });
}

HttpTestServer::~HttpTestServer()
{
    // Setting stopping before join ends serve's wait, and the sleeps of a drip reply, within about
    // 20 ms.
    stopping = true;
    thread.join();

    // Connections kept open by staySilent are closed only here, after the serving thread has
    // stopped, so their clients get no reply before the server is destroyed.
    for (const auto connection : silentConnections)
        close (connection);

    close (listener);
}

std::vector<std::string> HttpTestServer::requests()
{
    const std::scoped_lock guard (lock);
    return received;
}

SilentNameServer::SilentNameServer()
{
    socket = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = htons (53);

    // If the bind fails, the socket is closed and set to -1, no thread starts, and the destructor
    // skips both join and close.
    if (socket >= 0 && bind (socket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        close (socket);
        socket = -1;
    }

    if (socket >= 0)
        thread = std::thread (
            [this]
            {
                char query[512];

                // Queries are counted but never answered, so a resolver sending to this port waits
                // out its own timeout.
                while (waitReadable (socket, stopping))
                    if (recv (socket, query, sizeof (query), 0) > 0)
                        ++received;
            });
}

SilentNameServer::~SilentNameServer()
{
    stopping = true;

    if (thread.joinable())
        thread.join();

    if (socket >= 0)
        close (socket);
}

bool bringLoopbackUp()
{
    const int s = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy (request.ifr_name, "lo", IFNAMSIZ - 1);
    // up is true only if the flags could be read. It stays true if lo was already up; otherwise it
    // reports whether setting IFF_UP succeeded.
    auto up = s >= 0 && ioctl (s, SIOCGIFFLAGS, &request) == 0;

    if (up && (request.ifr_flags & IFF_UP) == 0)
    {
        request.ifr_flags = static_cast<short> (request.ifr_flags | IFF_UP);
        up = ioctl (s, SIOCSIFFLAGS, &request) == 0;
    }

    if (s >= 0)
        close (s);

    return up;
}

RefusingPort::RefusingPort()
{
    sockaddr_in address;
    socket = boundSocket (address);
    port = ntohs (address.sin_port);
}

RefusingPort::~RefusingPort()
{
    close (socket);
}

void HttpTestServer::serve()
{
    while (waitReadable (listener, stopping))
    {
        // Each connection is handled to the end before the next accept, so a drip or silent reply
        // delays later clients.
        const int connection = accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

        if (connection >= 0)
        {
            ++accepted;
            handle (connection);
        }
    }
}

// Reads the head and as many body bytes as its Content-Length says, then answers.
void HttpTestServer::handle (int connection)
{
    std::string request;
    char chunk[4096];

    for (;;)
    {
        const auto headEnd = request.find ("\r\n\r\n");

        if (headEnd != std::string::npos)
        {
            // Only these two spellings of the header are recognised, and 16 is the length of
            // either. For example, if the head's blank line starts at 100 and Content-Length is 5,
            // the loop needs 109 bytes.
            const auto lengthAt = request.find ("Content-Length: ");
            const auto lengthAtLower = request.find ("Content-length: ");
            const auto at = lengthAt != std::string::npos ? lengthAt : lengthAtLower;
            const auto bodyLength = at == std::string::npos ? 0ul : std::stoul (request.substr (at + 16));

            if (request.size() >= headEnd + 4 + bodyLength)
                break;
        }

        // Reading also stops when the server is stopping or the peer closes or fails, and the
        // partial request is still recorded.
        if (!waitReadable (connection, stopping))
            break;

        const auto count = read (connection, chunk, sizeof (chunk));

        if (count <= 0)
            break;

        request.append (chunk, static_cast<size_t> (count));
    }

    {
        const std::scoped_lock guard (lock);
        received.push_back (request);
    }

    if (behaviour == Behaviour::staySilent)
    {
        silentConnections.push_back (connection);
        return;
    }

    const auto head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string (body.size()) +
                      "\r\nConnection: close\r\n\r\n";

    if (behaviour == Behaviour::drip)
    {
        [[maybe_unused]] auto written = send (connection, head.data(), head.size(), MSG_NOSIGNAL);

        // Each byte is followed by up to 50 sleeps of 20 ms, so a 10-byte body takes about 10 s
        // unless stopping cuts it short.
        for (size_t sent = 0; sent < body.size() && !stopping; ++sent)
        {
            written = send (connection, body.data() + sent, 1, MSG_NOSIGNAL);

            for (int waited = 0; waited < 50 && !stopping; ++waited)
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        close (connection);
        return;
    }

    // sendRaw sends the body with no head, so the body must hold every byte the client is meant to
    // parse.
    const auto reply = behaviour == Behaviour::sendRaw ? body : head + body;
    // MSG_NOSIGNAL keeps a client that has already hung up from raising SIGPIPE here.
    [[maybe_unused]] const auto written = send (connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    close (connection);
}
} // namespace bar_testing
