// qtarn-xframes: counts the frames a window sends to the X server. Every drawing into the
// window raises a damage event; the rectangles of one repaint arrive within a millisecond or
// two, so events closer together than a gap of 8 ms are one frame.
// Usage: qtarn-xframes WINDOW_ID SECONDS
// Prints: frames=N seconds=S fps=F longest_gap_ms=G

#include <X11/extensions/Xdamage.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: qtarn-xframes WINDOW_ID SECONDS\n");
        return 2;
    }

    const auto window = (Window) std::strtoul (argv[1], nullptr, 0);
    const auto seconds = std::atof (argv[2]);
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "qtarn-xframes: no display\n");
        return 2;
    }

    int eventBase = 0, errorBase = 0;
    if (! XDamageQueryExtension (display, &eventBase, &errorBase))
    {
        std::fprintf (stderr, "qtarn-xframes: the server has no DAMAGE extension\n");
        return 2;
    }

    // Raw rectangles: one event per drawing request, nothing to acknowledge.
    const auto damage = XDamageCreate (display, window, XDamageReportRawRectangles);
    XSync (display, False);

    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const auto end = start + std::chrono::duration_cast<clock::duration> (std::chrono::duration<double> (seconds));
    const auto frameGap = std::chrono::milliseconds (8);
    long frames = 0;
    bool any = false;
    clock::time_point last {}, frameStart {};
    double longestGapMs = 0;

    while (clock::now() < end)
    {
        if (XPending (display) == 0)
        {
            pollfd fd { ConnectionNumber (display), POLLIN, 0 };
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - clock::now()).count();
            poll (&fd, 1, (int) (left > 0 ? (left < 100 ? left : 100) : 0));
            continue;
        }

        XEvent event;
        XNextEvent (display, &event);
        if (event.type != eventBase + XDamageNotify)
            continue;

        const auto now = clock::now();
        if (! any || now - last > frameGap)
        {
            if (any)
                longestGapMs = std::max (longestGapMs, std::chrono::duration<double, std::milli> (now - frameStart).count());
            frameStart = now;
            ++frames;
        }
        any = true;
        last = now;
    }

    XDamageDestroy (display, damage);
    XCloseDisplay (display);
    std::printf ("frames=%ld seconds=%.1f fps=%.1f longest_gap_ms=%.0f\n", frames, seconds, (double) frames / seconds, longestGapMs);
    return 0;
}
