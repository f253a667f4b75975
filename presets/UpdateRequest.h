#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <string>

namespace velmora
{
// One question to the maker's update service, asked on a thread of its own: an https POST of
// a body, whose answer is yes only for a plain 200 whose body is exactly "true"; a redirect, any
// other status, a failure or the time-out is no. Destroying the request cancels it in flight and
// waits for its thread, which then ends at once, whatever the network does: no thread of ours
// may outlive the plug-in.
//
// It talks to libcurl itself rather than through juce::WebInputStream: that stream's cancel()
// cannot wake its own wait for the network, which lasts up to a second, while curl's poll can be
// woken from another thread at any moment. The service's name is looked up before curl runs,
// by a lookup that the thread can walk away from (curl's own cannot be interrupted). No redirect
// is followed and no proxy is used.
class UpdateRequest : private juce::Thread
{
public:
    // Starts the thread at once. Thread: any.
    UpdateRequest (const juce::String& address, const juce::String& body, int timeoutMs, bool plainHttpAllowed);
    // Cancels the request and joins its thread. Thread: any but the request's own.
    ~UpdateRequest() override;

    static constexpr const char* threadName = "update check";

    enum class Answer
    {
        pending,
        yes,
        no
    };

    // Thread: any.
    Answer getAnswer() const { return answer; }

private:
    void run() override;
    bool ask();
    std::string lookUpAddresses (const std::string& host);

    const juce::String address;
    const juce::String body;
    const int timeoutMs;
    const bool plainHttpAllowed;
    std::atomic<Answer> answer{ Answer::pending };
    std::mutex requestLock;
    void* activeRequest = nullptr; // the curl multi handle while the request runs

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateRequest)
};
} // namespace velmora
