// The logo button and its menu: the entries, the reset of every parameter, and the two pages
// that open from it and close again.

#include "EditorHarness.h"
#include "PixelProbe.h"
#include "TestAccess.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace editor_testing;

namespace
{
// Runs the message loop for up to ms milliseconds, so that work the editor or framework posts
// asynchronously (a dismissed menu's removal, a button's triggered click) has happened before the
// test looks.
void runMessages (int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace

TEST (EditorMenu, EntriesAndTheirOrder)
{
    // The menu is built by a static function, so no editor is needed; separators are recorded as
    // "--" and take no id, so ids ends up holding only the real entries.
    const auto menu = TarnEditor::buildLogoMenu();
    juce::StringArray seen;
    juce::Array<int> ids;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
        {
            seen.add ("--");
            continue;
        }
        seen.add (item.text);
        ids.add (item.itemID);
        EXPECT_TRUE (item.isEnabled) << item.text;
        EXPECT_FALSE (item.isTicked) << item.text;
        // With the iterator's default, only the top level is walked, so this also checks that no
        // entry hides a submenu.
        EXPECT_EQ (item.subMenu, nullptr);
    }

    EXPECT_EQ (seen, juce::StringArray ({ "Settings...", "--", "Reset all parameters", "--", "About Q-TARN..." }));
    EXPECT_EQ (ids, juce::Array<int> ({ TarnEditor::settingsItem, TarnEditor::resetItem, TarnEditor::aboutItem }));
    // A popup menu reports 0 when nothing was chosen, so no entry may use 0 as its id.
    EXPECT_FALSE (ids.contains (0));
}

TEST (EditorMenu, AnyButtonOnTheLogoOpensTheMenu)
{
    Harness h;
    auto& logo = h.editor->logoButton;
    // The real handler is moved out so that presses only count and no menu opens; the assertion
    // checks that the editor installed one.
    const auto showsMenu = std::move (logo.onClick);
    ASSERT_TRUE (showsMenu != nullptr);

    int presses = 0;
    logo.onClick = [&] { ++presses; };
    // The click fires on the press itself, and for left, right and middle buttons alike: three
    // presses give three calls.
    logo.mouseDown (pixels::mouseAt (logo, { 95.0f, 40.0f }, juce::ModifierKeys::leftButtonModifier));
    logo.mouseDown (pixels::mouseAt (logo, { 95.0f, 40.0f }, juce::ModifierKeys::rightButtonModifier));
    logo.mouseDown (pixels::mouseAt (logo, { 95.0f, 40.0f }, juce::ModifierKeys::middleButtonModifier));
    EXPECT_EQ (presses, 3);

    // With no handler, a press must simply do nothing: the count stays at 3.
    logo.onClick = nullptr;
    logo.mouseDown (pixels::mouseAt (logo, { 95.0f, 40.0f }));
    EXPECT_EQ (presses, 3);
}

TEST (EditorMenu, TheMenuOpensInsideTheEditorWithItsLook)
{
    Harness h;
    auto& e = *h.editor;
    const auto children = e.getNumChildComponents();

    // The framework needs a display (even a virtual one) to place a menu; without one the
    // editor opens nothing rather than crash.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        // Without a display the call must add no child component and must not crash.
        e.showLogoMenu();
        EXPECT_EQ (e.getNumChildComponents(), children);
        GTEST_SKIP() << "no display: the menu window itself is checked under Xvfb only";
    }

    e.showLogoMenu();

    // The menu window lives inside the editor, so it is scaled and styled with it.
    ASSERT_EQ (e.getNumChildComponents(), children + 1);
    // The menu window is the child added last, so it sits at index children.
    auto* menu = e.getChildComponent (children);
    EXPECT_TRUE (menu->isVisible());
    EXPECT_EQ (&menu->getLookAndFeel(), static_cast<juce::LookAndFeel*> (&e.panelLook));
    // This returns true only if a menu was open; its removal happens on the message loop, hence
    // runMessages before counting again.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    runMessages();
    EXPECT_EQ (e.getNumChildComponents(), children);

    // Dismissing it changed nothing.
    EXPECT_FALSE (e.settingsPanel.isVisible());
    EXPECT_FALSE (e.aboutPanel.isVisible());
}

TEST (EditorMenu, UnknownOrNoChoiceDoesNothing)
{
    Harness h;
    auto& e = *h.editor;
    h.processor.apvts.getParameter ("mix")->setValueNotifyingHost (0.9f);

    // Ids 0 and -1 stand for no choice; 4 and 99 for entries the menu does not have. None may open
    // a page or begin any parameter gesture.
    for (int id : { 0, 4, 99, -1 })
    {
        GestureLog log (h.processor);
        e.menuItemChosen (id);
        EXPECT_FALSE (e.settingsPanel.isVisible());
        EXPECT_FALSE (e.aboutPanel.isVisible());
        // The begin counts are summed over all parameters; a total of 0 means no parameter was
        // touched.
        EXPECT_EQ (std::accumulate (log.begins.begin(), log.begins.end(), 0), 0);
    }
    // The normalised value set before the loop must survive every call unchanged.
    EXPECT_FLOAT_EQ (h.processor.apvts.getParameter ("mix")->getValue(), 0.9f);
}

TEST (EditorMenu, HoverFollowsThePointer)
{
    Harness h;
    auto& logo = h.editor->logoButton;
    EXPECT_FALSE (logo.hover);
    logo.mouseEnter (pixels::mouseAt (logo, { 20.0f, 20.0f }));
    EXPECT_TRUE (logo.hover);
    logo.mouseExit (pixels::mouseAt (logo, { 200.0f, 20.0f }));
    EXPECT_FALSE (logo.hover);
}

TEST (EditorMenu, ResetSendsOneGesturePerParameterAndTheControlsFollow)
{
    Harness h;
    auto& e = *h.editor;
    auto& parameters = h.processor.getParameters();

    // Round 0 moves each parameter to the far end from its default (0.97 if the default is below
    // 0.5, else 0.03). Round 1 resets values that are already at their defaults, and must still
    // send one full gesture per parameter.
    for (int round = 0; round < 2; ++round)
    {
        // First from values far from the defaults, then with everything already at default.
        if (round == 0)
            for (auto* p : parameters)
                p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 0.97f : 0.03f);

        GestureLog log (h.processor);
        e.menuItemChosen (TarnEditor::resetItem);

        for (int i = 0; i < parameters.size(); ++i)
        {
            SCOPED_TRACE (juce::String (round) + " " + parameters[i]->getName (32));
            // The log is indexed like getParameters(): each parameter gets exactly one begin, one
            // change and one end.
            EXPECT_EQ (log.begins[(size_t) i], 1);
            EXPECT_EQ (log.ends[(size_t) i], 1);
            EXPECT_EQ (log.changes[(size_t) i], 1);
            EXPECT_NEAR (parameters[i]->getValue(), parameters[i]->getDefaultValue(), 1.0e-6f);
        }

        for (auto& knob : e.knobs)
        {
            auto* p = h.processor.apvts.getParameter (knob.id);
            // Slider values are in the parameter's real range, so the normalised default is
            // converted before the comparison.
            EXPECT_NEAR (knob.slider.getValue(), p->convertFrom0to1 (p->getDefaultValue()), 1.0e-3) << knob.id;
        }

        // HALL is the default type.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (e.plaque.isSelected (i), i == 1);
    }
}

TEST (EditorMenu, EachPageOpensAndClosesEveryWay)
{
    Harness h;
    auto& e = *h.editor;

    using Close = std::function<void (tarnui::OverlayPanel&)>;
    // There are three ways to close a page: the Escape key, the CLOSE button (whose click arrives
    // asynchronously, hence runMessages), and a press at (5, 5), outside the card.
    const std::pair<const char*, Close> closers[] {
        { "Escape", [] (tarnui::OverlayPanel& p) { p.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "CLOSE", [] (tarnui::OverlayPanel& p) {
             TestAccess::closeButton (p).triggerClick();
             runMessages();
         } },
        { "click outside", [] (tarnui::OverlayPanel& p) { p.mouseDown (pixels::mouseAt (p, { 5.0f, 5.0f })); } },
    };

    for (auto item : { TarnEditor::settingsItem, TarnEditor::aboutItem })
    {
        auto& page = item == TarnEditor::settingsItem ? static_cast<tarnui::OverlayPanel&> (e.settingsPanel)
                                                      : static_cast<tarnui::OverlayPanel&> (e.aboutPanel);
        auto& other = item == TarnEditor::settingsItem ? static_cast<tarnui::OverlayPanel&> (e.aboutPanel)
                                                       : static_cast<tarnui::OverlayPanel&> (e.settingsPanel);

        for (const auto& [how, close] : closers)
        {
            SCOPED_TRACE (juce::String (item) + " " + how);
            // Open the other page first: opening one hides the other.
            e.menuItemChosen (item == TarnEditor::settingsItem ? TarnEditor::aboutItem : TarnEditor::settingsItem);
            e.menuItemChosen (item);
            EXPECT_TRUE (page.isVisible());
            EXPECT_FALSE (other.isVisible());
            // An open page covers the whole editor and is its front-most child.
            EXPECT_EQ (page.getBounds(), e.getLocalBounds());
            EXPECT_EQ (e.getChildComponent (e.getNumChildComponents() - 1), &page);

            close (page);
            EXPECT_FALSE (e.settingsPanel.isVisible());
            EXPECT_FALSE (e.aboutPanel.isVisible());
        }
    }
}

TEST (EditorMenu, OpeningSettingsLoadsTheCurrentMachineSettings)
{
    Harness h;
    auto& e = *h.editor;

    // The scale is shown as a percentage id: 1.3 becomes 130, and 0.75 becomes 75.
    h.processor.uiScale = 1.3f;
    h.processor.showTooltips = false;
    e.menuItemChosen (TarnEditor::settingsItem);
    EXPECT_EQ (e.settingsPanel.scaleBox.getSelectedId(), 130);
    EXPECT_FALSE (e.settingsPanel.tooltipsToggle.getToggleState());
    // Closing the page between the two opens shows that each open reads the processor's values
    // afresh.
    e.closePanels();

    h.processor.uiScale = 0.75f;
    e.menuItemChosen (TarnEditor::settingsItem);
    EXPECT_EQ (e.settingsPanel.scaleBox.getSelectedId(), 75);
}
