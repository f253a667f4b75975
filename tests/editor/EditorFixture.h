#pragma once

#include "EditorTestSupport.h"
#include "PluginEditor.h"

#include <gtest/gtest.h>

#include <memory>

// An editor on a processor whose presets live in a temporary folder, as the host creates it.
class EditorFixture
{
protected:
    EditorFixture()
        : editor (processor->createEditor())
    {
    }

    juce::Component& part (const juce::String& id)
    {
        auto* found = editor_testing::findById (*editor, id);

        if (found == nullptr)
            throw std::runtime_error ("no component " + id.toStdString());

        return *found;
    }

    juce::Component& panel() { return *editor->getChildComponent (0); }

    testing_support::TestProcessor processor{ makePluginEditor };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
