#include "gui/common/drop_file_source.h"

#include <QApplication>
#include <QDrag>
#include <QUrl>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

} // namespace

DeferredFileData::DeferredFileData(QStringList files, Provider provider)
    : files_(std::move(files)), provider_(std::move(provider)) {}

void DeferredFileData::AddFormat(const QString &mimeType, FormatMaker maker) {
    extra_.append({mimeType, std::move(maker)});
}

QStringList DeferredFileData::formats() const {
    QStringList offered{kUriList};
    for (const auto &format : extra_)
        offered << format.first;
    return offered;
}

bool DeferredFileData::hasFormat(const QString &mimeType) const {
    return formats().contains(mimeType);
}

QVariant DeferredFileData::retrieveData(const QString &mimeType, QMetaType type) const {
    for (const auto &format : extra_)
        if (format.first == mimeType)
            return format.second();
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
    auto *data = new DeferredFileData(files_, provider_);
    for (const auto &format : extra_)
        data->AddFormat(format.first, format.second);
    connect(data, &DeferredFileData::supplied, this, &TDropFileSource::pasted);
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    const Qt::DropAction effect = drag->exec(types_, Qt::CopyAction);
    if (effect != Qt::IgnoreAction)
        emit dropped(effect);
    return effect;
}
