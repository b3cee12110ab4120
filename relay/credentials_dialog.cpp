#include "credentials_dialog.h"

#include "main_thread_tasks.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <cstdlib>

namespace {

// Dialog units: a quarter of the average character width across, an eighth of the
// character height down, in the dialog's font.
struct DialogUnits {
    // The average is taken over the 52 letters. With a width of 6 pixels, 140 units across become
    // 140 * 6 / 4 = 210 pixels.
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
    // This limit counts UTF-16 units, while the store cuts by UTF-8 bytes: 49 times "é" fits here,
    // but is 98 bytes, of which Set keeps 48, or 24 letters.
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
    // Changing window flags hides a widget that is already visible, so this belongs before show().
    setWindowFlag(Qt::WindowStaysOnTopHint);
}

void CredentialsDialog::Accept() {
    // The store is filled before accept(), because accept() emits finished, which wakes the thread
    // that will read the credentials.
    store_.Set(nameEdit_->text().toStdString(), passwordEdit_->text().toStdString());
    accept();
}

void CredentialsDialog::Cancel() {
    store_.Clear();
    reject();
}

bool DisplayAvailable() {
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

namespace {

class DialogCredentialsPrompt : public CredentialsPrompt {
public:
    bool Ask(const std::string &proxyHost, CredentialStore &store) override {
        if (!DisplayAvailable())
            return false;
        MainThreadTasks::RunAndWait([&] {
            EnsureApplication();
            CredentialsDialog dialog(QString::fromStdString(proxyHost), store);
            dialog.show();
            dialog.raise();
            dialog.activateWindow();
            dialog.exec();
        });
        return true;
    }

private:
    // The widget toolkit starts with the first dialog, on the main thread, and stays.
    static void EnsureApplication() {
        if (QApplication::instance() != nullptr)
            return;
        static int argc = 1;
        static char name[] = "Quorix_net";
        static char *argv[] = {name, nullptr};
        static QApplication *application = new QApplication(argc, argv);
        (void)application;
    }
};

} // namespace

std::shared_ptr<CredentialsPrompt> MakeDialogCredentialsPrompt() {
    return std::make_shared<DialogCredentialsPrompt>();
}
