#include "gui/common/drop_file_source.h"

#include <QApplication>
#include <QDrag>
#include <QUrl>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

} // namespace

TDeferredFileData::TDeferredFileData(QStringList files, Provider provider)
    : files_(std::move(files)), provider_(std::move(provider)) {}

QStringList TDeferredFileData::formats() const {
    return {kUriList};
}

bool TDeferredFileData::hasFormat(const QString &mimeType) const {
    return mimeType == kUriList;
}

QVariant TDeferredFileData::retrieveData(const QString &mimeType, QMetaType type) const {
    if (mimeType != kUriList)
        return {};
    if (!asked_) {
        asked_ = true;
        available_ = !provider_ || provider_(files_);
        if (available_)
            emit supplied(files_);
    }
    if (!available_)
        return {};
    QList<QVariant> urls;
    for (const QString &path : files_)
        urls << QUrl::fromLocalFile(path);
    if (type.id() == QMetaType::QByteArray) {
        QByteArray text;
        for (const QVariant &url : urls)
            text += url.toUrl().toEncoded() + "\r\n";
        return text;
    }
    return urls;
}

TDropFileSource::TDropFileSource(QObject *parent) : QObject(parent) {}

bool TDropFileSource::DragDetect(const QPoint &pressed, const QPoint &now) {
    return (now - pressed).manhattanLength() >= QApplication::startDragDistance();
}

Qt::DropAction TDropFileSource::Execute(QWidget *source) {
    auto *data = new TDeferredFileData(files_, provider_);
    connect(data, &TDeferredFileData::supplied, this, &TDropFileSource::pasted);
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    const Qt::DropAction effect = drag->exec(types_, Qt::CopyAction);
    if (effect != Qt::IgnoreAction)
        emit dropped(effect);
    return effect;
}
