#pragma once

#include "editor/Backdrop.h"
#include "editor/CachedKnob.h"
#include "editor/CachedLayer.h"
#include "editor/Landscape.h"
#include "editor/Motes.h"
#include "editor/WindowVisibility.h"
#include "engine/TarnProcessor.h"
#include "look/Look.h"
#include "look/Plaque.h"
#include "panels/TarnPanels.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

struct TestAccess;

/** Q-TARN's editor: a fixed 960 x 640 design scaled as a whole by the machine setting, with
    nine knobs, the type plaque, a logo menu, two overlay pages and an animation that follows
    the processor's feeds 30 times a second.

    The state the animation keeps is public so that the painting, the tests and the snapshot
    tool can read it; only the editor itself writes it. */
class TarnEditor : public juce::AudioProcessorEditor,
                   private juce::Timer
{
public:
    /** The transparent hit area over the painted logo; a press opens the editor menu. */
    class LogoButton : public juce::Component,
                       public juce::SettableTooltipClient
    {
    public:
        ~LogoButton() override = default;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;

        std::function<void()> onClick;
        bool hover = false;
    };

    /** One knob: its slider, the slider's parameter attachment and where it sits. */
    struct KnobSpot
    {
        CachedKnob slider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
        juce::String id;
        juce::String label;
        float x = 0, y = 0;
        float radius = 0;
        bool big = false;
    };

    /** The spectrum history of the wet signal: 44 rows of 72 log-spaced band levels. */
    struct Waterfall
    {
        static constexpr int numRows = 44;
        static constexpr int numBands = 72;
        static constexpr int windowSize = 2048;

        explicit Waterfall (TarnProcessor& processorToRead);

        /** Analyses the newest 2048 feed samples into a new front row; returns the sum of
            their squares. */
        double addRow() noexcept;

        /** The row of age a: 0 the newest, 43 the oldest. */
        const std::array<float, numBands>& row (int age) const noexcept;

        TarnProcessor& processor;
        juce::dsp::FFT fft { 11 };
        std::array<float, windowSize> window {};
        std::array<std::array<float, numBands>, numRows> rows {};
        int head = 0;
        /** First and last FFT bin of each band, fixed by the band edges. */
        std::array<int, numBands> bandLo {}, bandHi {};
    };

    explicit TarnEditor (TarnProcessor&);
    ~TarnEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The readout of a knob's parameter at its current value, with its unit. */
    juce::String valueText (const juce::String& id) const;
    /** The readout of a parameter id at value v. */
    static juce::String formatValue (const juce::String& id, float v);

    /** One animation step of dt seconds. */
    void tick (float dt);

    /** What the timer does: one tick, then a repaint of only the areas whose pixels the
        tick changed, or no repaint at all while the window cannot be seen (the first frame
        it can be seen again repaints everything). Gives the areas repainted, design units. */
    juce::RectangleList<int> frame (bool windowVisible);

    void showLogoMenu();
    /** The logo menu's entries, as shown. */
    static juce::PopupMenu buildLogoMenu();
    /** Acts on a chosen menu item id; 0 and unknown ids do nothing. */
    void menuItemChosen (int itemId);
    void closePanels();

    /** The delay before a tooltip appears, as last applied from the machine settings. */
    int tooltipDelayMs() const noexcept { return tooltipDelay; }

    enum MenuItem
    {
        settingsItem = 1,
        resetItem = 2,
        aboutItem = 3
    };

    static constexpr int maxMotes = 180;
    static constexpr int tooltipsOnDelayMs = 700;
    static constexpr int tooltipsOffDelayMs = 1000000000;

private:
    TarnProcessor& processor;

public:
    suite::Look look;
    tarnui::PanelLook panelLook;
    juce::TooltipWindow tooltipWindow { this };
    LogoButton logoButton;
    tarnui::SettingsPanel settingsPanel;
    tarnui::AboutPanel aboutPanel;
    std::array<KnobSpot, 9> knobs;
    suite::Plaque plaque;
    std::unique_ptr<Waterfall> waterfall;
    suite::Motes motes;
    std::array<float, 2> inLevels {}, outLevels {};
    float glow = 0.0f;
    double clock = 0.0;
    /** The cached picture layers; tests switch the caches off to compare. */
    Backdrop backdrop;
    /** The layers that change seldom or never, each kept as device pixels while its inputs
        stay the same: the logo and its glow, the four panel frames and the band behind the
        landscape, which follows the glow. */
    struct Layers
    {
        CachedLayer logoGlow, logo, inPanel, outPanel, spacePanel, tonePanel, bandBase;
    } layers;
    /** The landscape in the band, drawn over the band's layer, or directly without caches. */
    Landscape landscape;
    /** Switches these layers and the knobs' cached pictures on or off together. */
    bool cacheLayers = true;

    /** The glow that the band behind the landscape is drawn at: glow in steps of 1/4096,
        so that a glow dying away comes to rest at 0 and stops changing the picture. */
    float bandGlow() const noexcept;

private:
    friend struct ::TestAccess;

    static constexpr int timerIntervalMs = 33;

    void timerCallback() override;
    void openSettings();
    void openAbout();
    void resetAllParameters();
    void parentHierarchyChanged() override;
    /** Ticks on the display's refresh while the editor is in a window, on the timer while not. */
    void followPeer();
    void vBlank();
    void applyMachineSettings();
    void setUpKnobs();
    void setUpPlaque();
    void layOutKnobs();
    void showPanel (tarnui::OverlayPanel& panel);

    /** A panel through its cached frame, with the glowing outline drawn over it. */
    void paintFramedPanel (juce::Graphics&, CachedLayer&, juce::Rectangle<float> r, const juce::String& title, float panelGlow);
    void paintHistory (juce::Graphics&) const;
    void paintMotes (juce::Graphics&) const;
    void paintKnobTexts (juce::Graphics&) const;
    void paintResponse (juce::Graphics&, juce::Rectangle<float> area) const;
    void paintTone (juce::Graphics&, juce::Rectangle<float> area) const;
    float paramValue (const char* id) const;

    float darkness() const noexcept;
    float veinOpacity() const noexcept;
    int logoGlowByte() const noexcept;
    int panelGlowByte() const noexcept;

    /** The areas whose pixels changed since the picture last shown, which this records. */
    juce::RectangleList<int> changedAreas();
    /** The readouts, graphs and plaque whose parameter (or hover, for a readout) changed. */
    void changedParameterViews (juce::RectangleList<int>& areas);
    void repaintAreas (const juce::RectangleList<int>& areas);

    /** What the picture on screen shows of each part that moves; valid is false until a
        frame has been shown, and again while the window cannot be seen. */
    struct Shown
    {
        bool valid = false;
        int logoGlow = -1, panelGlow = -1;
        std::array<int, 4> lit {};
        float bandGlow = -1.0f;
        bool motes = false;
        std::array<std::array<float, Waterfall::numBands>, Waterfall::numRows> rows {};
        std::array<float, 9> knobValues {};
        std::array<bool, 9> hover {};
        float type = -1.0f;
    } shown;

    int tooltipDelay = tooltipsOnDelayMs;

    WindowVisibility visibility { *this };
    FrameClock frameClock { 1000.0 / 30.0, 5.0 };
    /** The parameters the frames compare, looked up once. */
    std::array<const std::atomic<float>*, 9> knobParams {};
    /** Last, so that it is detached before anything its callback reaches is destroyed. */
    juce::VBlankAttachment vBlankAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnEditor)
};
