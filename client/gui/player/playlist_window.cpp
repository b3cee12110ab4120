/*
 * Shows the player's tracks in a frameless window and passes what the user does there to the
 * player. The tracks stay in the player's playlist: the list widget has one item per track, and
 * the delegate reads the track by row number at each paint, so Refresh has to follow a change in
 * the tracks. Frame pieces, list and viewport all send their events through one eventFilter, which
 * handles dragging, keys, drops and the wheel. The constructor builds the frame, then the list,
 * and lays them out last, because LayOut needs both.
 */
#include "gui/player/playlist_window.h"

#include "core/player/player_playback.h"
#include "core/player/playlist.h"
#include "core/util/log.h"
#include "core/util/tables.h"
#include "gui/player/player_window.h"
#include "gui/skin/frameless_window.h"
#include "gui/skin/image_button.h"
#include "gui/skin/short_label.h"
#include "gui/skin/skin_fonts.h"
#include "gui/skin/skin_image.h"
#include "gui/skin/view_appliers.h"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// A view colour, or the fallback when the table has none.
QColor ViewColour(const char *key, const QColor &fallback) {
    // Emptiness is tested on the trimmed text, so an entry of nothing but spaces gives the
    // fallback too. The number is read only after that.
    const QString value = GetView(QLatin1String(key), false).trimmed();
    if (value.isEmpty())
        return fallback;
    return ColourFromTable(GetViewInt(QLatin1String(key)));
}

// Rows of the list: the track's text shortened to leave room for a duration, and the
// duration at the right.
class PlaylistRowDelegate : public QStyledItemDelegate {
public:
    PlaylistRowDelegate(TfrmPlayer &player, const QColor &normal, const QColor &current,
                        const QColor &selected, QObject *parent)
        : QStyledItemDelegate(parent), player_(player), normal_(normal), current_(current),
          selected_(selected) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        // The row height is a minimum that grows with the font: a font 11 high still gets 13, one
        // 16 high gets 16, so tall letters aren't cut.
        return {option.rect.width(), qMax(TfrmPlaylist::kRowHeight, option.fontMetrics.height())};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // The row number is the index into the playlist, and the item's own text is not used here.
        // A change of the current track therefore needs just a repaint, while added or removed
        // tracks need Refresh to bring the number of rows into step.
        const TZpPlaylist &playlist = player_.Playback().Playlist();
        const TZpPlaylistItem item = playlist.GetItem(index.row());
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        // Selection changes the background and the current track changes the pen, so a row that is
        // both shows both.
        painter->fillRect(option.rect, selected ? selected_ : option.palette.color(QPalette::Base));
        painter->setPen(index.row() == playlist.CurrentIndex() ? current_ : normal_);
        painter->setFont(option.font);
        const QFontMetrics &metrics = option.fontMetrics;
        const auto *view = qobject_cast<const QListWidget *>(option.widget);
        // Room for the text is the row less the widest expected duration and the 4 pixel margins
        // on both sides. A row 300 wide with "99:99" taking 30 leaves 262; a visible scroll bar 12
        // wide brings it to 250. The reserve is the same for each row, whatever its own duration.
        int room = option.rect.width() - metrics.horizontalAdvance(QStringLiteral("99:99")) - 8;
        if (view && view->verticalScrollBar()->isVisible())
            room -= view->verticalScrollBar()->width();
        const QString text = ShortenedText(SingleLine(DisplayText(item, false)), metrics, room);
        painter->drawText(option.rect.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->drawText(option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                          DurationText(item));
        painter->restore();
    }

private:
    TfrmPlayer &player_;
    QColor normal_;
    QColor current_;
    QColor selected_;
};

} // namespace

TfrmPlaylist::TfrmPlaylist(TfrmPlayer &player) : QWidget(nullptr), player_(player) {
    setObjectName(QStringLiteral("frmPlaylist"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Showing the window leaves the keyboard with the window that has it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Playlist"));
    frame_ = new FramelessWindow(*this);
    BuildFrame();
    BuildList();
    frame_->SetCorners(imgTop_, imgTop_, imgBottom_, imgBottom_);
    // The top picture sets the width, or the player does when there is no picture. Minimum and
    // maximum width are the same, so a drag of the resize corner can change the height alone. The
    // minimum height is never under 40: a table value of 20 gives 40.
    const int width = imgTop_->PictureSize().isEmpty() ? player.width() : imgTop_->PictureSize().width();
    setMinimumSize(width, qMax(GetViewIntOr(QStringLiteral("playlist.min_height"), 80), 40));
    setMaximumWidth(width);
    resize(width, 200);
    // Qt holds back the resize event of a hidden window until it is shown, so the first layout is
    // made by hand.
    LayOut();
}

// ---- building ------------------------------------------------------------------------------

SkinImage *TfrmPlaylist::FramePiece(const char *name, const QString &prefix, bool stretch) {
    auto *piece = new SkinImage(this);
    piece->setObjectName(QLatin1String(name));
    SizeImage(piece, prefix);
    piece->SetStretch(stretch);
    // The filter makes the piece a handle for dragging, since a frameless window has no title bar.
    // It is installed while list_ is still null, which is why eventFilter tests for that first.
    piece->installEventFilter(this);
    return piece;
}

void TfrmPlaylist::BuildFrame() {
    imgTop_ = FramePiece("imgTop", QStringLiteral("playlist.top"), false);
    imgBottom_ = FramePiece("imgBottom", QStringLiteral("playlist.bottom"), false);
    imgLeft_ = FramePiece("imgLeft", QStringLiteral("playlist.left"), true);
    imgRight_ = FramePiece("imgRight", QStringLiteral("playlist.right"), true);
    imgResize_ = FramePiece("imgResize", QStringLiteral("playlist.resize"), false);
    imgResize_->setCursor(Qt::SizeFDiagCursor);
    // With "no" in the table imgClose_ stays null, so code that uses it has to test it, as LayOut
    // does.
    if (GetView(QStringLiteral("playlist.close"), false) != QLatin1String("no")) {
        imgClose_ = new TESimageFM(this);
        imgClose_->setObjectName(QStringLiteral("imgClose"));
        imgClose_->SetAutosize(true);
        LoadButton(imgClose_, QStringLiteral("playlist.closebutton"));
        imgClose_->setToolTip(GetText(QStringLiteral("playlist.hide")));
        connect(imgClose_, &TESimageFM::clicked, this, [this] { player_.ShowPlaylist(false); });
    }
}

void TfrmPlaylist::BuildList() {
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lbPlaylist"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setAcceptDrops(true);
    // Both need the filter: in a Qt scroll area the mouse, wheel and drop events arrive at the
    // viewport, the keys at the list itself.
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
    QFont font(SkinFontFamily(QStringLiteral("DejaVu Sans")));
    font.setPointSizeF(8);
    list_->setFont(font);

    const QColor listColour = ViewColour("playlist.color", list_->palette().color(QPalette::Base));
    const QColor textColour = list_->palette().color(QPalette::Text);
    normalColour_ = ViewColour("playlist.font.color.normal", textColour);
    currentColour_ = ViewColour("playlist.font.color.current", textColour);
    selectedColour_ = ViewColour("playlist.background.color.selected", textColour);
    QPalette palette = list_->palette();
    palette.setColor(QPalette::Base, listColour);
    palette.setColor(QPalette::Window, listColour);
    list_->setPalette(palette);
    // The delegate copies the colours, so setting the members later doesn't change the painting.
    // The view doesn't own its delegate; the list is given as parent to have it deleted.
    list_->setItemDelegate(
        new PlaylistRowDelegate(player_, normalColour_, currentColour_, selectedColour_, list_));

    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { player_.Playback().PlayIndex(list_->row(item)); });
    menu_ = new QMenu(this);
    remove_ = menu_->addAction(QStringLiteral("Remove from playlist"), this, &TfrmPlaylist::RemoveSelected);
    remove_->setObjectName(QStringLiteral("miRemove"));
    remove_->setShortcut(QKeySequence(Qt::Key_Delete)); // shown in the menu; the list's filter runs the key
    // Keeps the action from taking Delete across the whole window, so the key is handled once, in
    // the filter.
    remove_->setShortcutContext(Qt::WidgetShortcut);
    // The right press has already gone through eventFilter and set the selection, so RemoveAllowed
    // judges the row just clicked. The position is in viewport coordinates, hence the mapping from
    // there.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        remove_->setEnabled(RemoveAllowed());
        menu_->popup(list_->viewport()->mapToGlobal(position));
    });
}

void TfrmPlaylist::LayOut() {
    const int top = imgTop_->height();
    const int bottom = imgBottom_->height();
    const int side = imgLeft_->width();
    const int rightSide = imgRight_->width();
    imgTop_->setGeometry(0, 0, width(), top);
    imgBottom_->setGeometry(0, height() - bottom, width(), bottom);
    imgLeft_->setGeometry(0, top, side, height() - top - bottom);
    imgRight_->setGeometry(width() - rightSide, top, rightSide, height() - top - bottom);
    imgResize_->move(width() - imgResize_->width() - 2, height() - imgResize_->height() - 2);
    imgResize_->raise();
    if (imgClose_)
        imgClose_->raise();
    // The list gets what the frame leaves: a window of 275 by 200 with a top of 20, a bottom of 30
    // and sides of 10 gives a list of 255 by 150 at (10, 20).
    list_->setGeometry(side, top, width() - side - rightSide, height() - top - bottom);
    frame_->UpdateMask();
}

// ---- rows ----------------------------------------------------------------------------------

void TfrmPlaylist::Refresh() {
    // clear() deletes the items, so the selection is kept as row numbers. It belongs to positions,
    // not tracks: a caller that has shifted the rows clears the selection first, as RemoveSelected
    // does.
    QList<int> selected;
    for (const QListWidgetItem *item : list_->selectedItems())
        selected.append(list_->row(item));
    const TZpPlaylist &playlist = player_.Playback().Playlist();
    const QStringList rows = playlist.DisplayList();
    list_->clear();
    for (const QString &row : rows) {
        auto *item = new QListWidgetItem(SingleLine(row), list_);
        item->setToolTip(SingleLine(row));
    }
    // item() gives null for a row past the end, so a list that became shorter just loses those
    // selections.
    for (int row : selected)
        if (QListWidgetItem *item = list_->item(row))
            item->setSelected(true);
    list_->viewport()->update();
}

bool TfrmPlaylist::RemoveAllowed() const {
    const QList<QListWidgetItem *> selected = list_->selectedItems();
    if (selected.isEmpty())
        return false;
    const int current = player_.Playback().Playlist().CurrentIndex();
    for (const QListWidgetItem *item : selected)
        if (list_->row(item) == current)
            return false;
    return true;
}

void TfrmPlaylist::RemoveSelected() {
    // Tested again because the Delete key comes here directly, without the menu that disables the
    // action.
    if (!RemoveAllowed())
        return;
    QList<int> rows;
    for (const QListWidgetItem *item : list_->selectedItems())
        rows.append(list_->row(item));
    // Highest row first, so that each removal leaves the remaining numbers valid. With rows 2 and
    // 5, removing 2 first would turn the old 5 into 4.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows)
        player_.Playback().Playlist().RemoveItem(row);
    // Without this Refresh would select the same row numbers again, which now hold other tracks.
    list_->clearSelection();
    Refresh();
}

// ---- events --------------------------------------------------------------------------------

void TfrmPlaylist::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    emit moved();
}

void TfrmPlaylist::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void TfrmPlaylist::keyPressEvent(QKeyEvent *event) {
    // Keypad keys carry a modifier of their own, which is masked out so they count as plain keys.
    // With Ctrl, Shift or Alt held the player's map isn't asked.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && player_.RunKey(*event, true))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TfrmPlaylist::wheelEvent(QWheelEvent *event) {
    // The filter does the same for the wheel over the rows, so turning it there doesn't scroll the
    // list.
    QCoreApplication::sendEvent(&player_, event);
}

bool TfrmPlaylist::eventFilter(QObject *watched, QEvent *event) {
    if (!list_)
        return false; // still building
    const QEvent::Type type = event->type();
    if (watched == list_ && type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The list keeps its arrows, Enter and Delete; the player's letters go to the player.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The current row is played, not the selection, so with several rows selected one
            // track starts.
            player_.Playback().PlayIndex(list_->currentRow());
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            RemoveSelected();
            return true;
        }
        // False hands the key on to the list, which is how the arrows come to move in it.
        return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && player_.RunKey(*key, true);
    }
    if (watched == list_->viewport()) {
        if (type == QEvent::DragEnter || type == QEvent::DragMove) {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->mimeData()->hasText())
                drag->acceptProposedAction();
            return true;
        }
        if (type == QEvent::Drop) {
            const auto *drop = static_cast<QDropEvent *>(event);
            Log(QStringLiteral("Text dropped on the playlist: ") + drop->mimeData()->text());
            return true;
        }
        if (type == QEvent::MouseButtonPress) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // The press isn't swallowed: it goes on to the list afterwards. On empty space there
            // is no item and the selection is left alone here.
            if (mouse->button() == Qt::RightButton) {
                // A right click selects the row under the mouse alone.
                if (QListWidgetItem *item = list_->itemAt(mouse->position().toPoint())) {
                    list_->clearSelection();
                    item->setSelected(true);
                    list_->setCurrentItem(item);
                }
            }
        }
        if (type == QEvent::Wheel) {
            QCoreApplication::sendEvent(&player_, event);
            return true;
        }
        return false;
    }
    if (!qobject_cast<SkinImage *>(watched))
        return false;
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // Screen coordinates, because the window moves under the mouse during a drag and a position
    // within the piece would shift with it.
    const QPoint global = mouse->globalPosition().toPoint();
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (watched == imgResize_)
            frame_->StartResize(global);
        else
            frame_->StartMove(global);
        return true;
    case QEvent::MouseMove:
        return frame_->DragTo(global);
    default:
        // Letting go of any button ends the drag; the piece still gets the release.
        frame_->EndDrag();
        return false;
    }
}
