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
        answer,     // a 200 with the text as its body
        staySilent, // accepts and never answers
        sendRaw,    // the text is the whole reply, status line and headers included
        drip        // a 200 whose body, the text, comes one byte a second
    };

    explicit HttpTestServer (std::string bodyToSend, Behaviour behaviourToUse = Behaviour::answer);
    ~HttpTestServer();

    int port() const { return listeningPort; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string (listeningPort) + "/"; }

    // Whole requests received so far (head and body), and how many connections were accepted.
    std::vector<std::string> requests();
    int connections() const { return accepted.load(); }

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
// A name server on 127.0.0.1:53 that reads every query and never answers, as an offline
// laptop's or a captive network's resolver does. Port 53 needs a network namespace of our own
// (see SilentResolverRun in the update-check tests); `isListening` says whether the port was
// taken.
class SilentNameServer
{
public:
    SilentNameServer();
    ~SilentNameServer();

    SilentNameServer (const SilentNameServer&) = delete;
    SilentNameServer& operator= (const SilentNameServer&) = delete;

    bool isListening() const { return socket >= 0; }
    int queries() const { return received.load(); }

private:
    int socket = -1;
    std::atomic<bool> stopping{ false };
    std::atomic<int> received{ 0 };
    std::thread thread;
};

// Brings the loopback interface of a fresh network namespace up; false when it cannot.
bool bringLoopbackUp();

// A port on 127.0.0.1 that refuses every connection while this object lives: its socket is
// bound, so no other program can take the port meanwhile, but it does not listen.
class RefusingPort
{
public:
    RefusingPort();
    ~RefusingPort();

    RefusingPort (const RefusingPort&) = delete;
    RefusingPort& operator= (const RefusingPort&) = delete;

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string (port) + "/"; }

private:
    int socket = -1;
    int port = 0;
};
} // namespace bar_testing
