#pragma once

#include <QMimeData>
#include <QObject>
#include <QStringList>
#include <functional>

#include <QWidget>

// The dragged files' data, made only when a target asks for it: the provider may download
// the entries first and hand back their local paths. Asked once per drag; a provider that
// fails (a cancelled download) gives the target nothing.
class DeferredFileData : public QMimeData {
    Q_OBJECT
public:
    using Provider = std::function<bool(QStringList &paths)>;
    // Makes the bytes of a format of our own when a target asks for it (each time).
    using FormatMaker = std::function<QByteArray()>;

    DeferredFileData(QStringList files, Provider provider);
    // Offers `mimeType` besides the files, made by `maker` on demand.
    void AddFormat(const QString &mimeType, FormatMaker maker);
    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

signals:
    // The target took the data (the drag's paste event).
    void supplied(const QStringList &paths) const;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    mutable QStringList files_;
    Provider provider_;
    QList<std::pair<QString, FormatMaker>> extra_;
    mutable bool asked_ = false;
    mutable bool available_ = false;
};

// Drags entries of the file list to other programs and other windows of this program.
class TDropFileSource : public QObject {
    Q_OBJECT
public:
    explicit TDropFileSource(QObject *parent = nullptr);

    // The names or paths the drag offers; the provider turns them into local paths on demand
    // (without one they are offered as they are).
    void SetFiles(const QStringList &files) { files_ = files; }
    QStringList Files() const { return files_; }
    void SetDataProvider(DeferredFileData::Provider provider) { provider_ = std::move(provider); }
    void SetDragTypes(Qt::DropActions types) { types_ = types; }
    // A format of our own the drag offers besides the files (see DeferredFileData).
    void AddFormat(const QString &mimeType, DeferredFileData::FormatMaker maker) {
        extra_.append({mimeType, std::move(maker)});
    }

    // Whether a mouse movement from `pressed` to `now` is a drag (the platform's threshold).
    static bool DragDetect(const QPoint &pressed, const QPoint &now);

    // Runs the drag and returns when it ends: the effect the target chose, or IgnoreAction.
    Qt::DropAction Execute(QWidget *source);

signals:
    void dropped(Qt::DropAction effect);
    void pasted(const QStringList &paths);

private:
    QStringList files_;
    DeferredFileData::Provider provider_;
    QList<std::pair<QString, DeferredFileData::FormatMaker>> extra_;
    Qt::DropActions types_ = Qt::CopyAction | Qt::MoveAction;
};
