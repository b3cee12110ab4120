#include "core/util/start_options.h"

StartOptions ParseStartArguments(const QStringList &arguments) {
    StartOptions options;
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("/open")) {
        options.openMode = true;
        options.shortcutFile = arguments.at(1);
    }
    return options;
}

namespace {

// The options QApplication understands, in their "--" spelling.
const QStringList &QtOptions() {
    static const QStringList options = {
        QStringLiteral("--platform"),   QStringLiteral("--platformpluginpath"), QStringLiteral("--platformtheme"),
        QStringLiteral("--plugin"),     QStringLiteral("--qwindowgeometry"),    QStringLiteral("--qwindowicon"),
        QStringLiteral("--qwindowtitle"), QStringLiteral("--reverse"),          QStringLiteral("--session"),
        QStringLiteral("--display"),    QStringLiteral("--name"),               QStringLiteral("--style"),
        QStringLiteral("--stylesheet"), QStringLiteral("--widgetcount"),        QStringLiteral("--geometry"),
        QStringLiteral("--title"),      QStringLiteral("--sync"),               QStringLiteral("--nograb"),
        QStringLiteral("--dograb"),     QStringLiteral("--visual"),             QStringLiteral("--ncols"),
        QStringLiteral("--cmap"),
    };
    return options;
}

} // namespace

ProgramRequest ProgramRequestOf(const QStringList &arguments, QString *unknown) {
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return ProgramRequest::Help;
        if (argument == QLatin1String("--version"))
            return ProgramRequest::Version;
        if (argument.startsWith(QLatin1String("--")) && !QtOptions().contains(argument.section(QLatin1Char('='), 0, 0))) {
            if (unknown)
                *unknown = argument;
            return ProgramRequest::UnknownOption;
        }
    }
    return ProgramRequest::Start;
}

QString ProgramUsage() {
    return QStringLiteral("usage: velmaro\n"
                          "       velmaro /open SHORTCUT\n"
                          "       velmaro --help | --version\n"
                          "  The storage client: sign in to your online storage, browse, open and edit,\n"
                          "  upload, share, search, mail links and play music. With /open and a storage\n"
                          "  shortcut file (*.qsc) it opens that one file.\n");
}
