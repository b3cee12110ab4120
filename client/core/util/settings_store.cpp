#include "core/util/settings_store.h"

#include <QDir>
#include <QSettings>

namespace {

QString SettingsFile() {
    return SettingsFolder() + QStringLiteral("/settings.ini");
}

const QString group = QStringLiteral("Quorix");
const QString rememberedUserKey = QStringLiteral("SignIn/RememberedUser");

} // namespace

QString SettingsFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    // cleanPath drops a trailing slash: "/home/a/cfg/" gives "/home/a/cfg/Quorix".
    return QDir::cleanPath(base) + QStringLiteral("/Quorix");
}

void WriteLastPosition(int x, int y) {
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("LastX"), x);
    settings.setValue(QStringLiteral("LastY"), y);
}

std::optional<std::pair<int, int>> TakeLastPosition() {
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.beginGroup(group);
    const QVariant x = settings.value(QStringLiteral("LastX"));
    const QVariant y = settings.value(QStringLiteral("LastY"));
    if (!x.isValid() || !y.isValid())
        return std::nullopt;
    // The position serves one start only; a later window must not open at the same old place.
    settings.remove(QStringLiteral("LastX"));
    settings.remove(QStringLiteral("LastY"));
    return std::make_pair(x.toInt(), y.toInt());
}

void DeleteProxyWarned() {
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.beginGroup(group);
    settings.remove(QStringLiteral("ProxyWarned"));
}

void DeleteSettingsKey() {
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    // Removing a group's name removes all keys below it, those of the other functions included.
    settings.remove(group);
}

QString RememberedUserName() {
    return QSettings(SettingsFile(), QSettings::IniFormat).value(rememberedUserKey).toString();
}

void WriteRememberedUserName(const QString &userName) {
    QSettings(SettingsFile(), QSettings::IniFormat).setValue(rememberedUserKey, userName);
}

void DeleteRememberedUserName() {
    QSettings(SettingsFile(), QSettings::IniFormat).remove(rememberedUserKey);
}
