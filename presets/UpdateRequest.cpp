#include "UpdateRequest.h"

#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <netdb.h>
#include <pthread.h>
#include <set>
#include <sys/socket.h>

extern "C" void __lsan_ignore_object (const void*) __attribute__ ((weak));

namespace velmora
{
namespace
{
// The addresses of a name, as curl takes them in CURLOPT_RESOLVE: IPv6 ones in brackets.
std::string addressList (const addrinfo* list)
{
    std::set<std::string> seen;
    std::string joined;

    for (auto* entry = list; entry != nullptr; entry = entry->ai_next)
    {
        char text[NI_MAXHOST];

        if ((entry->ai_family != AF_INET && entry->ai_family != AF_INET6) ||
            getnameinfo (entry->ai_addr, entry->ai_addrlen, text, sizeof (text), nullptr, 0, NI_NUMERICHOST) != 0)
            continue;

        const auto address = entry->ai_family == AF_INET6 ? "[" + std::string (text) + "]" : std::string (text);

        if (seen.insert (address).second)
            joined += (joined.empty() ? "" : ",") + address;
    }

    return joined;
}

// A lookup of the system's resolver that the update check can walk away from at any moment.
// curl's own lookup cannot be interrupted, and a silent name server holds it for many seconds.
// Here glibc's own thread waits for the name server; the request lives on the heap until that
// thread is done with it, so giving up neither blocks nor leaves anything behind that runs our
// code or writes into memory of ours that is freed. A request given up while glibc works on it
// is left to glibc: a few hundred bytes, once per window closed during a silent lookup.
class NameLookup
{
public:
    explicit NameLookup (const std::string& host)
    {
        if (host.empty() || host.size() >= sizeof (Request::name))
            return;

        request = static_cast<Request*> (std::calloc (1, sizeof (Request)));

        if (request == nullptr)
            return;

        std::memcpy (request->name, host.data(), host.size());
        request->hints.ai_family = AF_UNSPEC;
        request->hints.ai_socktype = SOCK_STREAM;
        request->control.ar_name = request->name;
        request->control.ar_request = &request->hints;

        // glibc starts its helper thread from this one, and a new thread takes its creator's
        // name: it is not the update check's thread, and must not look like it.
        char ownName[16] = {};
        pthread_getname_np (pthread_self(), ownName, sizeof (ownName));
        pthread_setname_np (pthread_self(), "name lookup");

        gaicb* list[]{ &request->control };
        sigevent noNotification{};
        noNotification.sigev_notify = SIGEV_NONE;
        const auto started = getaddrinfo_a (GAI_NOWAIT, list, 1, &noNotification) == 0;

        pthread_setname_np (pthread_self(), ownName);

        if (!started)
        {
            std::free (request);
            request = nullptr;
        }
    }

    ~NameLookup()
    {
        if (request == nullptr)
            return;

        if (!finished)
        {
            const auto cancelled = gai_cancel (&request->control);

            if (cancelled == EAI_NOTCANCELED)
            {
                // glibc still works on it and will write into it: it is glibc's now.
                if (__lsan_ignore_object != nullptr)
                    __lsan_ignore_object (request);

                return;
            }
        }

        if (request->control.ar_result != nullptr)
            freeaddrinfo (request->control.ar_result);

        std::free (request);
    }

    // The addresses found, or nothing at the deadline or once `shouldStop` says so.
    std::string wait (double deadlineMs, const std::function<bool()>& shouldStop)
    {
        if (request == nullptr)
            return {};

        // The result is read only once glibc has taken the request off its list (gai_cancel
        // says "all done"), which it does under its lock after writing the result.
        while (!finished)
        {
            if (shouldStop() || juce::Time::getMillisecondCounterHiRes() >= deadlineMs)
                return {};

            if (gai_error (&request->control) != EAI_INPROGRESS && gai_cancel (&request->control) == EAI_ALLDONE)
            {
                finished = true;
                break;
            }

            // A plain sleep, not gai_suspend: a suspension that times out just as glibc's worker
            // writes the result can leave its waiting entry, which lives on this thread's stack,
            // linked to the request for the worker to write through later.
            juce::Thread::sleep (5);
        }

        return gai_error (&request->control) == 0 ? addressList (request->control.ar_result) : std::string();
    }

private:
    struct Request
    {
        gaicb control;
        addrinfo hints;
        char name[256];
    };

    Request* request = nullptr;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE (NameLookup)
};

// A host that is an address already needs no lookup.
std::string numericAddress (const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;

    if (getaddrinfo (host.c_str(), nullptr, &hints, &found) != 0)
        return {};

    auto list = addressList (found);
    freeaddrinfo (found);
    return list;
}

// The host and port that curl would connect to for this address, as curl reads it.
bool hostAndPort (const juce::String& address, std::string& host, std::string& port)
{
    auto* url = curl_url();
    char* hostText = nullptr;
    char* portText = nullptr;
    const auto parsed = url != nullptr && curl_url_set (url, CURLUPART_URL, address.toRawUTF8(), 0) == CURLUE_OK &&
                        curl_url_get (url, CURLUPART_HOST, &hostText, 0) == CURLUE_OK &&
                        curl_url_get (url, CURLUPART_PORT, &portText, CURLU_DEFAULT_PORT) == CURLUE_OK;

    if (parsed)
    {
        host = hostText;
        port = portText;
    }

    curl_free (hostText);
    curl_free (portText);
    curl_url_cleanup (url);
    return parsed && !host.empty() && host.front() != '[';
}
} // namespace

UpdateRequest::UpdateRequest (const juce::String& addressToAsk, const juce::String& bodyToPost, int timeoutMsToUse,
                              bool plainHttpAllowedToUse)
    : juce::Thread (threadName)
    , address (addressToAsk)
    , body (bodyToPost)
    , timeoutMs (timeoutMsToUse)
    , plainHttpAllowed (plainHttpAllowedToUse)
{
    startThread();
}

UpdateRequest::~UpdateRequest()
{
    signalThreadShouldExit();

    {
        const std::scoped_lock lock (requestLock);

        if (activeRequest != nullptr)
            curl_multi_wakeup (activeRequest);
    }

    stopThread (-1);
}

void UpdateRequest::run()
{
    answer = ask() && !threadShouldExit() ? Answer::yes : Answer::no;
}

// The name is looked up first, by a lookup that can be given up, and curl is handed the
// addresses, so nothing in the request waits where closing the window cannot wake it.
std::string UpdateRequest::lookUpAddresses (const std::string& host)
{
    if (auto numeric = numericAddress (host); !numeric.empty())
        return numeric;

    NameLookup lookup (host);
    return lookup.wait (juce::Time::getMillisecondCounterHiRes() + timeoutMs, [this] { return threadShouldExit(); });
}

bool UpdateRequest::ask()
{
    struct Reply
    {
        std::string body;
        static size_t collect (char* data, size_t size, size_t count, void* reply)
        {
            // "true" and one byte more tell the answer; a longer body stops the transfer.
            auto& text = static_cast<Reply*> (reply)->body;
            const auto length = size * count;

            if (text.size() + length > 5)
                return 0;

            text.append (data, length);
            return length;
        }
    } reply;

    std::string host, port;

    if (!hostAndPort (address, host, port))
        return false;

    const auto addresses = lookUpAddresses (host);

    if (addresses.empty() || threadShouldExit())
        return false;

    const auto protocols = plainHttpAllowed ? "http,https" : "https";
    const auto resolved = host + ":" + port + ":" + addresses;
    auto* headers = curl_slist_append (nullptr, "Content-Type: application/json; charset=utf-8");
    auto* resolveList = curl_slist_append (nullptr, resolved.c_str());
    auto* request = curl_easy_init();
    auto* multi = curl_multi_init();
    const auto postData = body.toStdString();
    long status = 0;
    bool answered = false;

    // No redirect is followed and no proxy is used: a redirect could send the request to
    // another host and a proxy's name would be looked up by curl, where nothing can stop it.
    if (headers != nullptr && resolveList != nullptr && request != nullptr && multi != nullptr &&
        curl_easy_setopt (request, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_PROTOCOLS_STR, protocols) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_RESOLVE, resolveList) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_PROXY, "") == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long> (timeoutMs)) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_TIMEOUT_MS, 2L * timeoutMs) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_POSTFIELDSIZE, static_cast<long> (postData.size())) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_POSTFIELDS, postData.c_str()) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_WRITEFUNCTION, &Reply::collect) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_WRITEDATA, &reply) == CURLE_OK &&
        curl_multi_add_handle (multi, request) == CURLM_OK)
    {
        {
            const std::scoped_lock lock (requestLock);
            activeRequest = multi;
        }

        int running = 1;

        while (running > 0 && !threadShouldExit())
            if (curl_multi_perform (multi, &running) != CURLM_OK ||
                (running > 0 && curl_multi_poll (multi, nullptr, 0, 1000, nullptr) != CURLM_OK))
                break;

        {
            const std::scoped_lock lock (requestLock);
            activeRequest = nullptr;
        }

        int messages = 0;

        while (auto* message = curl_multi_info_read (multi, &messages))
            if (message->msg == CURLMSG_DONE && message->easy_handle == request)
                answered = message->data.result == CURLE_OK;

        if (answered && curl_easy_getinfo (request, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
            answered = false;

        curl_multi_remove_handle (multi, request);
    }

    curl_multi_cleanup (multi);
    curl_easy_cleanup (request);
    curl_slist_free_all (resolveList);
    curl_slist_free_all (headers);
    return answered && status == 200 && reply.body == "true";
}
} // namespace velmora
