#pragma once

#include "panels/OverlayPanel.h"

namespace tarnui
{
/** The page that presents the product: logo, version, description and legal notices. */
class AboutPanel : public OverlayPanel
{
public:
    AboutPanel();
    ~AboutPanel() override = default;

protected:
    void paintContent (juce::Graphics& g, juce::Rectangle<int> content) override;

private:
    friend struct ::TestAccess;

    /** Where each text of the page goes inside content, top to bottom. */
    struct Bands
    {
        juce::Rectangle<float> logo;
        juce::Rectangle<int> version;
        float ruleY = 0;
        juce::Rectangle<int> description;
        juce::Rectangle<int> legal;
    };

    static Bands bandsFor (juce::Rectangle<int> content);

    static const juce::String versionLine;
    static const juce::String description;
    static const juce::String legalNotices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
} // namespace tarnui
