/*
 * Opens a real xcb connection and drops it at once, since a set DISPLAY alone proves no server is
 * listening.
 */
#include "app/x_display_probe.h"

#include <xcb/xcb.h>

#include <cstdlib>

bool XDisplayAnswers() {
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return false;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}
