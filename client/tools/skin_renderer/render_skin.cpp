// Renders the skin's SVG sources to data/z2/skin/<name>.png and <name>@2x.png.
#include "contact_sheet.h"
#include "mock_windows.h"
#include "svg_piece.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

namespace {

// Names PNG explicitly so that the format does not depend on the path's ending, which the user
// picks freely for the sheet. Failures are reported here; the caller only has to count them.
bool SavePicture(const QImage &image, const QString &path, QTextStream &err) {
    if (image.save(path, "PNG"))
        return true;
    err << "cannot write " << path << "\n";
    return false;
}

// The assembled windows above the piece-by-piece sheet.
QImage ReviewPage(const QList<SheetEntry> &entries, const QString &viewPath) {
    QHash<QString, QImage> pieces;
    QHash<QString, QImage> doubledPieces;
    for (const SheetEntry &entry : entries) {
        // Both tables use the plain name without "@2x", because the view table knows only that
        // one; the choice of table decides the size.
        pieces.insert(entry.name + QStringLiteral(".png"), entry.normal);
        doubledPieces.insert(entry.name + QStringLiteral(".png"), entry.doubled);
    }
    const QImage mock = MockWindows(pieces, doubledPieces, ReadViewTable(viewPath));
    const QImage sheet = BuildContactSheet(entries);
    // The narrower of the two pictures leaves backdrop to its right.
    QImage page(std::max(mock.width(), sheet.width()), mock.height() + sheet.height(), QImage::Format_RGB32);
    page.fill(QColor(0x8A, 0x96, 0xA3));
    QPainter painter(&page);
    painter.drawImage(0, 0, mock);
    painter.drawImage(0, mock.height(), sheet);
    return page;
}

} // namespace

int main(int argc, char *argv[]) {
    // Fonts and painting need a GUI application; no display is wanted.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable has to be set before it.
    // A value already in the environment is kept.
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the skin pictures from their SVG sources."));
    parser.addHelpOption();
    const QCommandLineOption sourceOption(QStringLiteral("source"),
                                          QStringLiteral("Folder of the SVG sources."), QStringLiteral("dir"),
                                          QStringLiteral(SKIN_ART_DIR));
    const QCommandLineOption outputOption(QStringLiteral("output"),
                                          QStringLiteral("Folder for the PNG files."), QStringLiteral("dir"),
                                          QStringLiteral(SKIN_OUTPUT_DIR));
    const QCommandLineOption sheetOption(QStringLiteral("sheet"),
                                         QStringLiteral("Also write a contact sheet of every piece."),
                                         QStringLiteral("file"));
    const QCommandLineOption viewOption(QStringLiteral("view"),
                                        QStringLiteral("View table that places the pieces on the sheet."),
                                        QStringLiteral("file"), QStringLiteral(SKIN_VIEW_FILE));
    parser.addOptions({sourceOption, outputOption, sheetOption, viewOption});
    // Ends the program by itself after --help or on an unknown option.
    parser.process(app);

    const QDir source(parser.value(sourceOption));
    const QDir output(parser.value(outputOption));
    // Sorted by name, which also fixes the order of pieces on the sheet.
    const QStringList sources = source.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    if (sources.isEmpty()) {
        err << "no SVG sources in " << source.absolutePath() << "\n";
        return 1;
    }
    // Also succeeds when the folder already exists.
    if (!output.mkpath(QStringLiteral("."))) {
        err << "cannot create " << output.absolutePath() << "\n";
        return 1;
    }

    QList<SheetEntry> sheet;
    int failures = 0;
    for (const QString &fileName : sources) {
        // Drops ".svg", which the filter above guarantees: "side_files.svg" becomes "side_files".
        const QString name = fileName.chopped(4);
        const RenderedPiece normal = RenderSvgPiece(source.filePath(fileName), 1);
        const RenderedPiece doubled = RenderSvgPiece(source.filePath(fileName), 2);
        // A piece counts only if both sizes render. When both fail, just the 1x error is printed,
        // and the loop goes on so that one run reports each broken source.
        if (normal.image.isNull() || doubled.image.isNull()) {
            err << (normal.image.isNull() ? normal.error : doubled.error) << "\n";
            ++failures;
            continue;
        }
        // Stops at the first failed write: without the 1x file the 2x one is not tried, but a 1x
        // file already written stays when the 2x one fails.
        if (!SavePicture(normal.image, output.filePath(name + QStringLiteral(".png")), err) ||
            !SavePicture(doubled.image, output.filePath(name + QStringLiteral("@2x.png")), err)) {
            ++failures;
            continue;
        }
        // Reached only when both files were written, so the sheet shows no piece that is missing
        // from the output folder.
        sheet.append({name, normal.image, doubled.image});
    }

    if (parser.isSet(sheetOption)) {
        const QString sheetPath = parser.value(sheetOption);
        // A sheet that cannot be written raises the failure count and thus the exit code, though
        // the pieces themselves are already saved.
        if (!SavePicture(ReviewPage(sheet, parser.value(viewOption)), sheetPath, err))
            ++failures;
    }
    err << sheet.size() << " pieces rendered, " << failures << " failed\n";
    return failures == 0 ? 0 : 1;
}
