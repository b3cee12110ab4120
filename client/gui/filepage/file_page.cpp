/*
 * Puts the file page together: a toolbar over the file list, five actions, the drop target and the
 * object that does the file work. Home, parent folder and list again go straight to the engine's
 * navigator, while sign-out and new window leave as signals, sign-out also from the file work.
 * ImplementUISettings() has to run once after construction to fill the toolbar;
 * SetControlsEnabled() locks list and toolbar together and looks after the keyboard focus.
 */
#include "gui/filepage/file_page.h"

#include "core/files/client_engine.h"
#include "core/files/remote_file_opener.h"
#include "core/util/process_services.h"
#include "gui/common/drop_file_target.h"
#include "gui/filepage/file_list_view.h"
#include "gui/filepage/file_list_widget.h"
#include "gui/filepage/file_page_operations.h"
#include "gui/skin/image_button.h"
#include "gui/skin/view_appliers.h"

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QVBoxLayout>

// The order matters: the drop target registers the list's viewports, and the file work takes
// references to both, so the list comes first and the operations last.
FilePage::FilePage(ClientEngine &engine, QWidget *dialogParent, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlFiles"));
    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("pnlFilesToolbar"));
    // The path is joined without a separator, so ProgramFolder() has to end in one.
    list_ = new FileListWidget(engine.session, engine.navigator,
                               ProgramFolder() + QStringLiteral("data/z2/skin"), this);
    list_->setObjectName(QStringLiteral("lvFiles"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(list_, 1);

    actionLogout_ = NewAction(QStringLiteral("ActionLogout"));
    actionNewWindow_ = NewAction(QStringLiteral("ActionNewWindow"));
    actionHomeDir_ = NewAction(QStringLiteral("ActionHomeDir"));
    actionParentDir_ = NewAction(QStringLiteral("ActionParentDir"));
    actionRefreshDir_ = NewAction(QStringLiteral("ActionRefreshDir"));
    FileNavigator &navigator = engine.navigator;
    connect(actionLogout_, &QAction::triggered, this, &FilePage::logoutRequested);
    connect(actionNewWindow_, &QAction::triggered, this, &FilePage::newWindowRequested);
    connect(actionHomeDir_, &QAction::triggered, &navigator, &FileNavigator::ActionHomeDir);
    connect(actionParentDir_, &QAction::triggered, &navigator, &FileNavigator::ActionParentDir);
    connect(actionRefreshDir_, &QAction::triggered, &navigator, &FileNavigator::ActionRefreshDir);

    // The viewports are registered rather than the views, because drop positions are looked up
    // with indexAt(), which expects viewport coordinates.
    dropTarget_ = new TDropFileTarget(this);
    dropTarget_->Register(list_->ReportView().viewport());
    dropTarget_->Register(list_->ThumbnailListView().viewport());
    // Takes the list as its parent, so it is destroyed with the list and not as a direct child of
    // the page.
    operations_ = new FilePageOperations(engine, *list_, *dropTarget_, dialogParent);
    connect(operations_, &FilePageOperations::logoutRequested, this, &FilePage::logoutRequested);
}

// Runs before the base class deletes the children, so the list, its viewports and the drop target
// all still exist during this call.
FilePage::~FilePage() {
    dropTarget_->Unregister();
}

QAction *FilePage::NewAction(const QString &name) {
    auto *action = new QAction(this);
    action->setObjectName(name);
    return action;
}

void FilePage::ImplementUISettings() {
    BuildToolbar(toolbar_, actionLogout_, actionNewWindow_);
    // Freezes the height the toolbar has after BuildToolbar(), so the layout cannot stretch or
    // squeeze it.
    toolbar_->setFixedHeight(toolbar_->height());
    AddToolbarButton(toolbar_, QStringLiteral("homedir"), actionHomeDir_)->raise();
    AddToolbarButton(toolbar_, QStringLiteral("parentdir"), actionParentDir_)->raise();
    AddToolbarButton(toolbar_, QStringLiteral("refreshdir"), actionRefreshDir_)->raise();
    for (QObject *child : toolbar_->children())
        if (auto *button = qobject_cast<TESimageFM *>(child))
            button->raise();
    StyleListView(&list_->ReportView());
}

void FilePage::SetCacheFolder(const QString &folder) {
    operations_->SetCacheFolder(folder);
}

void FilePage::SetControlsEnabled(bool on) {
    // A disabled list loses the keyboard; it gets it back, on the same entry, when the
    // transfer ends (also when the focus went nowhere meanwhile).
    if (!on && list_->isEnabled())
        listHadFocus_ = list_->HasFocus();
    list_->setEnabled(on);
    toolbar_->setEnabled(on);
    if (on && isVisible() && (listHadFocus_ || !QApplication::focusWidget()))
        list_->FocusList();
}
