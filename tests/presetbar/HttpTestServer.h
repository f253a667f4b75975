#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bar_testing
{
// A tiny HTTP server on 127.0.0.1, on a port of the system's choosing. It records every request
// and answers each with the given body, or, when told to stay silent, accepts the connection
// and never answers.
class HttpTestServer
{
public:
    enum class Behaviour
    {
        answer,
        staySilent
    };

    explicit HttpTestServer (std::string bodyToSend, Behaviour behaviourToUse = Behaviour::answer);
    ~HttpTestServer();

    int port() const { return listeningPort; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string (listeningPort) + "/"; }

    // Whole requests received so far (head and body), and how many connections were accepted.
    std::vector<std::string> requests();
    int connections() const { return accepted.load(); }

    // A port on which nothing listens.
    static int closedPort();

private:
    void serve();
    void handle (int connection);

    std::string body;
    Behaviour behaviour;
    int listener = -1;
    int listeningPort = 0;
    std::atomic<bool> stopping{ false };
    std::atomic<int> accepted{ 0 };
    std::mutex lock;
    std::vector<std::string> received;
    std::vector<int> silentConnections;
    std::thread thread;
};
} // namespace bar_testing
