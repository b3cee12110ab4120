/*
 * Turns the argument list into start options, ignoring anything after the shortcut file name.
 */
#include "core/util/start_options.h"

StartOptions ParseStartArguments(const QStringList &arguments) {
    StartOptions options;
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("/open")) {
        options.openMode = true;
        options.shortcutFile = arguments.at(1);
    }
    return options;
}
