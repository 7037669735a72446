// The framework's X headers and its X symbol table are only declared on request.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/WindowVisibility.h"

bool windowCanBeSeen (const juce::Component& component)
{
    if (! component.isShowing())
        return false;

    auto* peer = component.getPeer();
    if (peer == nullptr || peer->isMinimised())
        return false;

#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return true;

    XWindowAttributes attributes {};
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
        if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0)
            return true;
    }
    // Unviewable: mapped, but a window it lies in (a host's, or ours when iconified) is not.
    return attributes.map_state == IsViewable;
#else
    return true;
#endif
}

bool WindowVisibility::check()
{
    // The framework's own answers cost nothing; only the window system's needs a round trip.
    if (! component.isShowing() || component.getPeer() == nullptr)
    {
        seen = false;
        ticksToQuery = 0;
        return false;
    }

    if (--ticksToQuery > 0)
        return seen;

    seen = windowCanBeSeen (component);
    ticksToQuery = seen ? ticksBetweenQueriesSeen : ticksBetweenQueriesHidden;
    return seen;
}
