/*
 * AboutPanel fills OverlayPanel's content area with the logo, the version line, a chrome rule, a
 * description and legal text. bandsFor computes where each piece goes from the content rectangle
 * alone, and paintContent draws into those bands.
 */
#include "panels/AboutPanel.h"

#include "look/Fonts.h"
#include "look/Painters.h"
#include "look/Palette.h"

namespace tarnui
{
// The version macro is joined to the literal at compile time.
const juce::String AboutPanel::versionLine { "Algorithmic reverb  -  version " JucePlugin_VersionString };

const juce::String AboutPanel::description {
    "Six reverb types, pre-delay, size, early reflections, tone filters, modulation and width. Made by Hesk."
};

// fromUTF8 reads the escaped bytes as UTF-8 rather than as raw characters.
const juce::String AboutPanel::legalNotices = juce::String::fromUTF8 (
    "Q-TARN \xc2\xa9 Hesk. All rights reserved.\n"
    "VST is a registered trademark of Steinberg Media Technologies GmbH.\n"
    "Audio Units is a trademark of Apple Inc.");

AboutPanel::AboutPanel()
    : OverlayPanel ("ABOUT", 500, 450)
{
}

AboutPanel::Bands AboutPanel::bandsFor (juce::Rectangle<int> content)
{
    Bands bands;

    // The logo is placed on its own and reaches a little above the content area.
    const auto cx = content.getX() + content.getWidth() / 2;
    // The logo is 250 × 121 and centred 54 px below the content's top, so its top edge sits about
    // 6.5 px above the content area.
    bands.logo = juce::Rectangle<float> (250.0f, 121.0f).withCentre ({ (float) cx, (float) content.getY() + 54.0f });

    auto area = content;
    // 112 px are reserved under the top of the content area for the logo.
    area.removeFromTop (112);
    bands.version = area.removeFromTop (22);
    area.removeFromTop (8);
    // A further 22 px band and two 8 px gaps stay empty before the rule.
    area.removeFromTop (22);
    area.removeFromTop (8);
    bands.ruleY = (float) area.getY();
    // This leaves 14 px between the rule and the description.
    area.removeFromTop (14);
    bands.description = area.removeFromTop (44);
    area.removeFromTop (6);
    // The legal text takes whatever height remains, which may be zero on a small card.
    bands.legal = area;
    return bands;
}

void AboutPanel::paintContent (juce::Graphics& g, juce::Rectangle<int> content)
{
    const auto bands = bandsFor (content);

    // The logo glow is fixed at 0.45, which gives alpha ≈ 0.40 through logoGlowAlpha.
    suite::paintLogo (g, bands.logo, 0.45f);

    g.setColour (suite::dim);
    g.setFont (suite::font (13.0f, false, 0.0f));
    // Each text block may wrap to as many as six lines inside its band.
    g.drawFittedText (versionLine, bands.version, juce::Justification::centred, 6, 0.0f);

    suite::chromeRule (g, (float) content.getX() + 30.0f, (float) content.getRight() - 30.0f, bands.ruleY, 0.5f);

    g.setColour (suite::dim);
    g.setFont (suite::font (12.5f, false, 0.0f));
    g.drawFittedText (description, bands.description, juce::Justification::centred, 6, 0.0f);

    g.setColour (suite::faint.brighter (0.4f));
    g.setFont (suite::font (11.0f, false, 0.0f));
    g.drawFittedText (legalNotices, bands.legal, juce::Justification::centredTop, 6, 0.0f);
}
} // namespace tarnui
