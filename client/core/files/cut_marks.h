#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class StorageSession;

// The entries this window cut to the clipboard, as full remote paths ("//" made "/").
// After every listing the entries of the shown folder among them are drawn in the cut
// state. A copy, a new cut, every paste, the paste-done notice and Esc empty them.
class CutMarks : public QObject {
    Q_OBJECT
public:
    explicit CutMarks(StorageSession &session, QObject *parent = nullptr);

    void Add(const QString &path);
    void Clear();
    bool IsEmpty() const { return paths_.isEmpty(); }
    const QSet<QString> &Paths() const { return paths_; }
    // Marks the listed entries that are cut (also called after each listing).
    void ShowInList();

private:
    StorageSession &session_;
    QSet<QString> paths_;
};
