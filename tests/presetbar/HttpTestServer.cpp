#include "HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace bar_testing
{
namespace
{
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
    listen (listener, 8);
    thread = std::thread ([this] { serve(); });
}

HttpTestServer::~HttpTestServer()
{
    stopping = true;
    thread.join();

    for (const auto connection : silentConnections)
        close (connection);

    close (listener);
}

std::vector<std::string> HttpTestServer::requests()
{
    const std::scoped_lock guard (lock);
    return received;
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
            const auto lengthAt = request.find ("Content-Length: ");
            const auto lengthAtLower = request.find ("Content-length: ");
            const auto at = lengthAt != std::string::npos ? lengthAt : lengthAtLower;
            const auto bodyLength = at == std::string::npos ? 0ul : std::stoul (request.substr (at + 16));

            if (request.size() >= headEnd + 4 + bodyLength)
                break;
        }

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

    const auto reply =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string (body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    [[maybe_unused]] const auto written = write (connection, reply.data(), reply.size());
    close (connection);
}
} // namespace bar_testing
