#include "HttpTestServer.h"
#include "PluginEditor.h"
#include "PresetBarFixture.h"

#include <gtest/gtest.h>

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
        environment.plainHttpAllowed = true;
        environment.updateTimeoutMs = timeoutMs;
        return environment;
    }

    void openBarOn (const std::string& base, int timeoutMs = longTimeOutMs)
    {
        start();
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
    const auto head = request.upToFirstOccurrenceOf ("\r\n\r\n", false, false);

    EXPECT_TRUE (head.startsWith ("POST /installers/update/ HTTP/1.1\r\n")) << head;
    EXPECT_TRUE (head.contains ("\r\nContent-Type: application/json; charset=utf-8\r\n")) << head;
    EXPECT_EQ (head.indexOfIgnoreCase ("Content-Type"), head.lastIndexOfIgnoreCase ("Content-Type")) << head;
    EXPECT_EQ (request.fromFirstOccurrenceOf ("\r\n\r\n", false, false),
               "{\r\n  \"code\": \"quendrel\",\r\n  \"version\": \"1.2.1\"\r\n}");
}

TEST_F (UpdateCheckTest, WithoutAServiceTheBarOpensAndShowsNothing)
{
    const RefusingPort nobody;
    openBarOn (nobody.baseUrl());
    EXPECT_EQ (shownName(), "Unnamed");
    waitForTheAnswer();
    EXPECT_TRUE (desktop->okCancelQuestions.empty());
}

TEST_F (UpdateCheckTest, ASilentServiceIsGivenUpAfterTheTimeOut)
{
    HttpTestServer server ("true", HttpTestServer::Behaviour::staySilent);
    openBarOn (server.baseUrl(), 1000);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return server.requests().size() == 1; }, 5000));
    EXPECT_EQ (updateCheckThreads(), 1);

    waitForTheAnswer();
    EXPECT_TRUE (desktop->okCancelQuestions.empty());
}

// The window must open at once and close at once even when the service accepts the
// connection and never answers, and no thread of ours may outlive the window.
TEST_F (UpdateCheckTest, ASilentServiceNeitherDelaysOpeningNorClosingTheEditor)
{
    HttpTestServer server ("true", HttpTestServer::Behaviour::staySilent);
    start();

    const auto openedAt = juce::Time::getMillisecondCounterHiRes();
    auto editor = std::make_unique<PluginAudioProcessorEditor> (*processor, localEnvironment (server.baseUrl()));
    const auto openingMs = juce::Time::getMillisecondCounterHiRes() - openedAt;

    ASSERT_TRUE (pumpMessagesUntil ([&] { return server.requests().size() == 1; }, 5000));
    pumpMessages (100);
    EXPECT_EQ (updateCheckThreads(), 1);

    const auto closedAt = juce::Time::getMillisecondCounterHiRes();
    editor.reset();
    const auto closingMs = juce::Time::getMillisecondCounterHiRes() - closedAt;

    EXPECT_EQ (updateCheckThreads(), 0);
    // Far below the second for which a wait for the network lasts when nothing wakes it.
    EXPECT_LT (openingMs, 1000.0);
    EXPECT_LT (closingMs, 300.0);
    pumpMessages (200);
    EXPECT_TRUE (desktop->okCancelQuestions.empty());
}

TEST_F (UpdateCheckTest, TheBuildsPlaceholderSiteIsNeverAsked)
{
    start();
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
