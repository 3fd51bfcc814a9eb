/* Waits until the system-tray selection of the default screen is owned.
 * Usage: zk-trayowner [timeout-ms]; exits 0 once owned, 1 on timeout. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char **argv)
{
    long timeout_ms = argc > 1 ? atol(argv[1]) : 10000;
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "zk-trayowner: cannot open display\n");
        return 2;
    }
    char name[64];
    snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", DefaultScreen(dpy));
    Atom sel = XInternAtom(dpy, name, False);
    struct timespec step = {0, 50 * 1000 * 1000};
    for (long waited = 0; waited <= timeout_ms; waited += 50) {
        if (XGetSelectionOwner(dpy, sel) != None) {
            XCloseDisplay(dpy);
            return 0;
        }
        nanosleep(&step, NULL);
    }
    fprintf(stderr, "zk-trayowner: no tray host after %ld ms\n", timeout_ms);
    XCloseDisplay(dpy);
    return 1;
}
