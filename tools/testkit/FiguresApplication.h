#pragma once

#include <juce_events/juce_events.h>

#include <iostream>

// The shell of the programs that print the editor's figures. They run as a JUCE application,
// as the standalone plug-in does, so that JUCE sets X up for threads and handles X errors the
// same way; a program derives from this, makes its figures in initialise and lets them go in
// shutdown.
class FiguresApplication : public juce::JUCEApplicationBase
{
public:
    explicit FiguresApplication (const char* programName)
        : name (programName)
    {
    }

    const juce::String getApplicationName() override { return name; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override { quit(); }
    void unhandledException (const std::exception*, const juce::String&, int) override {}

protected:
    // Ends the program with status 1 once the message loop runs, after printing the message
    // (if any) to the standard error.
    void fail (const char* message)
    {
        if (*message != 0)
            std::cerr << message << "\n";

        setApplicationReturnValue (1);
        juce::MessageManager::callAsync ([] { quit(); });
    }

private:
    const char* name;
};
