// Renders the application icon's SVG source into the icon theme's layout:
// OUTPUT/<size>x<size>/apps/<name>.png for each size given.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

namespace {

constexpr int kLargestSize = 1024;

// Draws the SVG afresh at this size, so small icons are not shrunk from a larger bitmap. The
// renderer is shared by the calls for all sizes.
bool RenderSize(QSvgRenderer &renderer, int size, const QString &path, QTextStream &err) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill they would show wherever the SVG
    // paints nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter);
    // The painter has to let go of the image before it is saved.
    painter.end();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !image.save(path, "PNG")) {
        err << "render_icon: cannot write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 4) {
        err << "usage: render_icon SOURCE.svg OUTPUT NAME SIZE...\n";
        return 2;
    }
    QSvgRenderer renderer(arguments.at(0));
    if (!renderer.isValid()) {
        err << "render_icon: " << arguments.at(0) << " is not a readable SVG picture\n";
        return 1;
    }
    const QString output = arguments.at(1);
    const QString name = arguments.at(2);
    for (const QString &text : arguments.mid(3)) {
        bool number = false;
        const int size = text.toInt(&number);
        // Exit status 2 stands for bad arguments, 1 for an unreadable source or a failed write.
        // Sizes are handled in order, so icons already written stay when a later size is refused.
        if (!number || size < 1 || size > kLargestSize) {
            err << "render_icon: " << text << " is not a size from 1 to " << kLargestSize << "\n";
            return 2;
        }
        // Both %2 marks take the size: OUTPUT "out" and 48 give "out/48x48/apps/".
        const QString folder = QStringLiteral("%1/%2x%2/apps/").arg(output).arg(size);
        if (!RenderSize(renderer, size, folder + name + QStringLiteral(".png"), err))
            return 1;
    }
    return 0;
}
