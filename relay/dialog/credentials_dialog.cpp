#include "relay/dialog/credentials_dialog.h"

#include "relay/common/main_thread_tasks.h"
#include "relay/common/relay_debug.h"
#include "relay/dialog/display_probe.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace {

// Dialog units: a quarter of the average character width across, an eighth of the
// character height down, in the dialog's font.
struct DialogUnits {
    explicit DialogUnits(const QFont &font) {
        const QFontMetrics metrics(font);
        const QString alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        charWidth = metrics.horizontalAdvance(alphabet) / 52.0;
        charHeight = metrics.height();
    }
    QRect Rect(int x, int y, int width, int height) const { return QRect(X(x), Y(y), X(width), Y(height)); }
    int X(int units) const { return qRound(units * charWidth / 4.0); }
    int Y(int units) const { return qRound(units * charHeight / 8.0); }

    double charWidth;
    double charHeight;
};

} // namespace

CredentialsDialog::CredentialsDialog(const QString &proxyHost, CredentialStore &store) : store_(store) {
    setObjectName("pwd_Dialog");
    setWindowTitle("Proxy authorization required");
    QFont font("Arial");
    font.setPointSize(8);
    setFont(font);
    const DialogUnits units(font);
    setFixedSize(units.X(140), units.Y(70));

    proxyLabel_ = new QLabel(QString("Proxy: %1").arg(proxyHost), this);
    proxyLabel_->setObjectName("proxyLabel");
    proxyLabel_->setGeometry(units.Rect(10, 1, 120, 8));
    auto *nameLabel = new QLabel("Name:", this);
    nameLabel->setGeometry(units.Rect(10, 16, 40, 8));
    auto *passwordLabel = new QLabel("Password:", this);
    passwordLabel->setGeometry(units.Rect(10, 32, 40, 8));

    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName("nameEdit");
    nameEdit_->setGeometry(units.Rect(50, 14, 80, 12));
    nameEdit_->setMaxLength(static_cast<int>(CredentialStore::kMaxField));
    passwordEdit_ = new QLineEdit(this);
    passwordEdit_->setObjectName("passwordEdit");
    passwordEdit_->setGeometry(units.Rect(50, 30, 80, 12));
    passwordEdit_->setMaxLength(static_cast<int>(CredentialStore::kMaxField));
    passwordEdit_->setEchoMode(QLineEdit::Password);

    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("okButton");
    ok->setGeometry(units.Rect(20, 50, 30, 14));
    ok->setDefault(true);
    auto *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cancelButton");
    cancel->setGeometry(units.Rect(90, 50, 30, 14));
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setWindowFlag(Qt::WindowStaysOnTopHint);
}

void CredentialsDialog::Accept() {
    store_.Set(nameEdit_->text().toStdString(), passwordEdit_->text().toStdString());
    accept();
}

void CredentialsDialog::Cancel() {
    store_.Clear();
    reject();
}

namespace {

class DialogCredentialsPrompt : public CredentialsPrompt {
public:
    bool Ask(const std::string &proxyHost, CredentialStore &store) override {
        // The display is tried before the toolkit starts on it; once started, it stays.
        std::optional<std::string> platform;
        if (!applicationStarted) {
            platform = ReachableDisplayPlatform();
            if (!platform) {
                RelayDebug("credentials: no display to ask on; counted as Cancel");
                store.Clear();
                return false;
            }
        }
        // Each request gets a dialog of its own and waits only for that one: a dialog
        // left open holds up no other connection.
        auto closed = std::make_shared<std::promise<void>>();
        MainThreadTasks::RunAndWait([&] {
            if (!applicationStarted)
                StartApplication(*platform);
            auto *dialog = new CredentialsDialog(QString::fromStdString(proxyHost), store);
            QObject::connect(dialog, &QDialog::finished, dialog, [dialog, closed] {
                dialog->deleteLater();
                closed->set_value();
            });
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        });
        closed->get_future().wait();
        return true;
    }

private:
    // The widget toolkit starts with the first dialog, on the main thread, on the platform
    // found reachable; its event loop then serves the main thread's tasks.
    static void StartApplication(const std::string &platform) {
        static std::string platformArgument = platform;
        static char name[] = "Quorix_net";
        static char option[] = "-platform";
        static char *argv[] = {name, option, platformArgument.data(), nullptr};
        static int argc = 3;
        static QApplication *application = new QApplication(argc, argv);
        application->setQuitOnLastWindowClosed(false);
        MainThreadTasks::HandOver([] { QApplication::exec(); },
                                  [](MainThreadTasks::Task task) {
                                      QMetaObject::invokeMethod(application, std::move(task),
                                                                Qt::QueuedConnection);
                                  });
        applicationStarted = true;
    }

    static inline std::atomic<bool> applicationStarted{false};
};

} // namespace

std::shared_ptr<CredentialsPrompt> MakeDialogCredentialsPrompt() {
    return std::make_shared<DialogCredentialsPrompt>();
}
