/*
 * Tests the update check that a bar starts when it opens. The check posts to a service, offers a
 * download only when the body is exactly true, and opens the download page only on Ok. Test
 * servers on the loopback stand in for the service, so the environment allows plain http and sets
 * a time-out, and the recording desktop collects the questions asked and the pages opened. Other
 * tests show that non-200 replies, redirects, silence, slow bodies and a silent name lookup offer
 * nothing and delay neither opening nor closing the editor. A final table checks which addresses
 * are ever contacted.
 */
#include "HttpTestServer.h"
#include "PluginEditor.h"
#include "PresetBarFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace
{
using namespace bar_testing;

// A request that nothing cancels would run this long; every test below ends far sooner.
constexpr int longTimeOutMs = 30000;

class UpdateCheckTest : public PresetBarTest
{
protected:
    velmora::BarEnvironment localEnvironment (const std::string& base, int timeoutMs = longTimeOutMs)
    {
        auto environment = recordingEnvironment (desktop, base);
        // Plain http must be allowed here because the test servers listen on http, which the check
        // otherwise refuses, as the last test's table shows.
        environment.plainHttpAllowed = true;
        environment.updateTimeoutMs = timeoutMs;
        return environment;
    }

    void openBarOn (const std::string& base, int timeoutMs = longTimeOutMs)
    {
        start();
        // Building the bar is what starts the check, so every test that calls this has a request
        // in flight from this point on.
        bar = std::make_unique<velmora::MenuComponent> (menu(), localEnvironment (base, timeoutMs));
    }

    // The request thread has ended and the bar's side has seen its answer.
    void waitForTheAnswer()
    {
        ASSERT_TRUE (
            pumpMessagesUntil ([this] { return !bar->isCheckingForUpdates() && updateCheckThreads() == 0; }, 10000));
    }
};

struct BodyRow
{
    const char* body;
    bool offered;
};

class UpdateAnswers : public UpdateCheckTest, public ::testing::WithParamInterface<BodyRow>
{
};

TEST_P (UpdateAnswers, OnlyExactlyTrueOffersTheDownload)
{
    HttpTestServer server (GetParam().body);
    openBarOn (server.baseUrl());
    waitForTheAnswer();

    EXPECT_EQ (server.connections(), 1);
    EXPECT_EQ (desktop->okCancelQuestions.size(), GetParam().offered ? 1u : 0u);
    EXPECT_TRUE (desktop->openedPages.isEmpty());
}

// Any byte more or less than the four of true, or a different letter case, means no offer.
const BodyRow bodyRows[]{
    { "true", true },   { "true\n", false },
    { "TRUE", false },  { "false", false },
    { "", false },      { "truer", false },
    { " true", false }, { "true and a long explanation of what is new in this version", false },
};

INSTANTIATE_TEST_SUITE_P (Bodies, UpdateAnswers, ::testing::ValuesIn (bodyRows));

TEST_F (UpdateCheckTest, OkOpensTheLinuxDownloadPageAndCancelOpensNothing)
{
    HttpTestServer server ("true");
    openBarOn (server.baseUrl());
    waitForTheAnswer();

    ASSERT_EQ (desktop->okCancelQuestions.size(), 1u);
    const auto& offer = desktop->okCancelQuestions[0];
    EXPECT_EQ (offer.title, "New plugin update");
    EXPECT_EQ (offer.message, "Click Ok to download");

    offer.answer (false);
    EXPECT_TRUE (desktop->openedPages.isEmpty());

    // The box outlives the window.
    bar.reset();
    // The page is the service's base with the installers path and product code appended, and it
    // opens even though the bar that asked is gone.
    offer.answer (true);
    EXPECT_EQ (desktop->openedPages, juce::StringArray (server.baseUrl() + "installers/linux/quendrel"));
}

TEST_F (UpdateCheckTest, PostsTheProductAndVersionAsJson)
{
    HttpTestServer server ("false");
    openBarOn (server.baseUrl());
    waitForTheAnswer();

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    const juce::String request (requests[0]);
    // The head and body are split at the first blank line of the recorded request.
    const auto head = request.upToFirstOccurrenceOf ("\r\n\r\n", false, false);

    EXPECT_TRUE (head.startsWith ("POST /installers/update/ HTTP/1.1\r\n")) << head;
    EXPECT_TRUE (head.contains ("\r\nContent-Type: application/json; charset=utf-8\r\n")) << head;
    // Equal first and last positions mean that Content-Type appears only once in the head.
    EXPECT_EQ (head.indexOfIgnoreCase ("Content-Type"), head.lastIndexOfIgnoreCase ("Content-Type")) << head;
    EXPECT_EQ (request.fromFirstOccurrenceOf ("\r\n\r\n", false, false),
               "{\r\n  \"code\": \"quendrel\",\r\n  \"version\": \"1.2.1\"\r\n}");
}

TEST_F (UpdateCheckTest, WithoutAServiceTheBarOpensAndShowsNothing)
{
    const RefusingPort nobody;
    openBarOn (nobody.baseUrl());
    // The name shows before the refused connection is noticed, so opening the bar does not wait
    // for the check.
    EXPECT_EQ (shownName(), "Unnamed");
    waitForTheAnswer();
    EXPECT_TRUE (desktop->okCancelQuestions.empty());
}

TEST_F (UpdateCheckTest, ASilentServiceIsGivenUpAfterTheTimeOut)
{
    HttpTestServer server ("true", HttpTestServer::Behaviour::staySilent);
    // With a one-second time-out, the request arrives and the thread is still running; the check
    // then ends with no offer.
    openBarOn (server.baseUrl(), 1000);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return server.requests().size() == 1; }, 5000));
    EXPECT_EQ (updateCheckThreads(), 1);

    waitForTheAnswer();
    EXPECT_TRUE (desktop->okCancelQuestions.empty());
}

// A reply with this status line and the body "true".
std::string replyWith (const std::string& statusLine, const std::string& extraHeaders = {})
{
    // Content-Length 4 matches the body true. Each extra header must end with CRLF, as the
    // Location built below does.
    return statusLine + "\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n" + extraHeaders +
           "Connection: close\r\n\r\ntrue";
}

struct StatusRow
{
    const char* statusLine;
    bool redirects; // carries a Location that leads to another service saying "true"
    bool offered;
};

class UpdateReplies : public UpdateCheckTest, public ::testing::WithParamInterface<StatusRow>
{
};

// Only a plain 200 is an answer. A redirect is never followed: it could lead anywhere, and a
// 307 or 308 would post the request again to wherever it leads.
TEST_P (UpdateReplies, OnlyAPlain200IsAnAnswerAndNoRedirectIsFollowed)
{
    const auto& row = GetParam();
    HttpTestServer elsewhere ("true");
    // The Location points at a second server that would say true, so an offer or a connection
    // there would show that a redirect was followed.
    const auto location = row.redirects ? "Location: " + elsewhere.baseUrl() + "installers/update/\r\n" : std::string();
    HttpTestServer server (replyWith (row.statusLine, location), HttpTestServer::Behaviour::sendRaw);
    openBarOn (server.baseUrl());
    waitForTheAnswer();

    EXPECT_EQ (server.connections(), 1);
    EXPECT_EQ (elsewhere.connections(), 0);
    EXPECT_EQ (desktop->okCancelQuestions.size(), row.offered ? 1u : 0u);
}

// HTTP/1.0 200 counts as an answer too, while any other 2xx status, such as 201 or 203, does not.
const StatusRow statusRows[]{
    { "HTTP/1.1 200 OK", false, true },
    { "HTTP/1.0 200 OK", false, true },
    { "HTTP/1.1 301 Moved Permanently", true, false },
    { "HTTP/1.1 302 Found", true, false },
    { "HTTP/1.1 303 See Other", true, false },
    { "HTTP/1.1 307 Temporary Redirect", true, false },
    { "HTTP/1.1 308 Permanent Redirect", true, false },
    { "HTTP/1.1 201 Created", false, false },
    { "HTTP/1.1 203 Non-Authoritative Information", false, false },
    { "HTTP/1.1 404 Not Found", false, false },
    { "HTTP/1.1 500 Internal Server Error", false, false },
};

INSTANTIATE_TEST_SUITE_P (Statuses, UpdateReplies, ::testing::ValuesIn (statusRows));

// What a closed window waits for while the check is in flight.
double closingTimeMs (std::unique_ptr<PluginAudioProcessorEditor>& editor)
{
    // Measures only the editor's destruction, which must deal with a check still in flight.
    const auto closedAt = juce::Time::getMillisecondCounterHiRes();
    editor.reset();
    return juce::Time::getMillisecondCounterHiRes() - closedAt;
}

constexpr double longestClosingMs = 50.0;

struct TroubleRow
{
    const char* description;
    HttpTestServer::Behaviour behaviour;
    const char* reply;
};

class NetworkTrouble : public UpdateCheckTest, public ::testing::WithParamInterface<TroubleRow>
{
};

TEST_P (NetworkTrouble, NeitherDelaysOpeningNorClosingTheEditor)
{
    const auto& row = GetParam();
    HttpTestServer server (row.reply, row.behaviour);
    start();

    const auto openedAt = juce::Time::getMillisecondCounterHiRes();
    // Opening is timed from the editor's construction, which starts the check, until it returns;
    // it must stay under a second.
    auto editor = std::make_unique<PluginAudioProcessorEditor> (*processor, localEnvironment (server.baseUrl()));
    const auto openingMs = juce::Time::getMillisecondCounterHiRes() - openedAt;

    ASSERT_TRUE (pumpMessagesUntil ([&] { return server.requests().size() == 1; }, 5000));
    // Gives the check another 100 ms inside its trouble before the editor closes.
    pumpMessages (100);
    const auto closingMs = closingTimeMs (editor);
    std::cout << "[ figures  ] closing the editor during " << row.description << ": " << closingMs << " ms\n";

    EXPECT_TRUE (noUpdateCheckThreadLeft());
    EXPECT_LT (openingMs, 1000.0);
    EXPECT_LT (closingMs, longestClosingMs);
    // Pumping another 200 ms shows that a check cut off by closing never comes back later with an
    // offer.
    pumpMessages (200);
    EXPECT_TRUE (desktop->okCancelQuestions.empty());
}

// The relative Location in the last row names the same path on the same server, so following it
// would loop.
const TroubleRow troubleRows[]{
    { "a silent service", HttpTestServer::Behaviour::staySilent, "true" },
    { "a body that drips one byte a second", HttpTestServer::Behaviour::drip, "true and more" },
    { "a redirect to itself", HttpTestServer::Behaviour::sendRaw,
      "HTTP/1.1 302 Found\r\nLocation: /installers/update/\r\nContent-Length: 0\r\n\r\n" },
};

INSTANTIATE_TEST_SUITE_P (Troubles, NetworkTrouble, ::testing::ValuesIn (troubleRows));

// A name server that never answers holds the system's name lookup for many seconds, and no
// lookup can be interrupted: closing must not wait for it. The test needs port 53 of 127.0.0.1
// and a resolver configuration naming it, so it runs itself again in namespaces of its own: a
// network namespace with only the loopback interface, and a mount namespace in which a private
// resolv.conf lies over the system's. Nothing leaves the machine.
constexpr const char* silentResolverVariable = "QUENDREL_SILENT_NAME_SERVER";

TEST_F (UpdateCheckTest, ClosingDuringASilentNameLookupReturnsAtOnce)
{
    // Without the variable this is the outer run. It starts itself again inside new user, mount
    // and network namespaces and only reports the inner run's result.
    if (std::getenv (silentResolverVariable) == nullptr)
    {
        const auto configuration = temporary.get().getChildFile ("resolv.conf");
        ASSERT_TRUE (configuration.replaceWithText ("nameserver 127.0.0.1\noptions timeout:5 attempts:2\n"));

        juce::ChildProcess inside;
        // In the shell, $0 is silent-resolver, $1 the configuration, $2 this executable and $3 the
        // test's full name. The bind mount lays the configuration over the system's file, and a
        // failed mount ends the child with status 3.
        ASSERT_TRUE (inside.start (
            juce::StringArray{ "unshare", "--user", "--map-root-user", "--mount", "--net", "--", "sh", "-c",
                               "if [ -e /etc/resolv.conf ]; then mount --bind \"$1\" /etc/resolv.conf || exit 3; fi; "
                               "exec env " +
                                   juce::String (silentResolverVariable) + "=1 \"$2\" --gtest_filter=\"$3\"",
                               "silent-resolver", configuration.getFullPathName(),
                               juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                               "UpdateCheckTest.ClosingDuringASilentNameLookupReturnsAtOnce" }));

        const auto output = inside.readAllProcessOutput();
        EXPECT_EQ (inside.getExitCode(), 0u) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
        // Copies the inner run's figures line into this run's output.
        std::cout
            << output.fromFirstOccurrenceOf ("[ figures  ]", true, false).upToFirstOccurrenceOf ("\n", true, false);
        return;
    }

    // A new network namespace starts with its loopback down, so it is brought up before the silent
    // name server binds to it.
    ASSERT_TRUE (bringLoopbackUp());
    const SilentNameServer nameServer;
    ASSERT_TRUE (nameServer.isListening());
    start();

    // The first editor of a process pays for what every later one shares; only the check's
    // share of closing is measured.
    std::make_unique<PluginAudioProcessorEditor> (*processor, recordingEnvironment (desktop)).reset();

    // The host name has to be looked up, so the check waits on the silent server. The 20 s
    // time-out outlasts the lookup, so the check cannot give up on its own before the window
    // closes.
    auto editor = std::make_unique<PluginAudioProcessorEditor> (
        *processor, localEnvironment ("http://update-service.quendrel.test/", 20000));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return nameServer.queries() > 0; }, 5000));
    pumpMessages (100);
    EXPECT_EQ (updateCheckThreads(), 1) << "the check gave up on the name before the window closed";

    const auto closingMs = closingTimeMs (editor);
    std::cout << "[ figures  ] closing the editor during a silent name lookup: " << closingMs << " ms\n";

    EXPECT_TRUE (noUpdateCheckThreadLeft());
    EXPECT_LT (closingMs, longestClosingMs);
}

TEST_F (UpdateCheckTest, TheBuildsPlaceholderSiteIsNeverAsked)
{
    start();
    // Built without an environment, the bar uses the build's site URL, which lies under .example
    // and so is never contacted.
    bar = std::make_unique<velmora::MenuComponent> (menu());
    EXPECT_EQ (updateCheckThreads(), 0);
    EXPECT_TRUE (juce::String (QUENDREL_SITE_URL).contains (".example/"));
}

struct ContactRow
{
    const char* site;
    bool plainHttpAllowed;
    bool contacted;
};

TEST (UpdateService, IsAskedOnlyOverHttpsAndNeverUnderTheExampleDomain)
{
    // Only https is contacted, plus plain http when it is allowed. Hosts under example in any
    // letter case, and example itself, are skipped, while velmora.examples.com is a different
    // domain and is contacted.
    const ContactRow rows[]{
        { "https://velmora.example/", false, false }, { "https://shop.velmora.example/", false, false },
        { "https://VELMORA.EXAMPLE/", false, false }, { "https://example/", false, false },
        { "https://velmora.com/", false, true },      { "https://velmora.examples.com/", false, true },
        { "http://velmora.com/", false, false },      { "http://127.0.0.1:8080/", false, false },
        { "http://127.0.0.1:8080/", true, true },     { "ftp://velmora.com/", true, false },
        { "file:///tmp/update/", true, false },       { "", true, false },
    };

    for (const auto& row : rows)
        EXPECT_EQ (velmora::UpdateCheck::shouldContact (juce::URL (row.site), row.plainHttpAllowed), row.contacted)
            << row.site << (row.plainHttpAllowed ? " (plain http allowed)" : "");
}
} // namespace
