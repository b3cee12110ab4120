#include "core/util/config_overrides.h"

#include "core/util/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

QString OverrideIn(const QString &folder) {
    return QDir::cleanPath(folder) + QLatin1Char('/') + QLatin1String(kConfigOverrideName);
}

std::optional<KeyTable> ParseLines(const QString &text, QString *error) {
    KeyTable table;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString line = lines[index].trimmed();
        const auto fault = [&](const QString &what) {
            *error = QStringLiteral("line %1 %2").arg(index + 1).arg(what);
            return std::nullopt;
        };
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')) ||
            (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            return fault(QStringLiteral("is not name=value"));
        const QString name = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (name.isEmpty())
            return fault(QStringLiteral("has no name before \"=\""));
        if (value.isEmpty())
            return fault(QStringLiteral("gives \"%1\" no value").arg(name));
        table.Add(name, value);
    }
    return table;
}

} // namespace

QStringList ConfigOverridePaths(const QProcessEnvironment &environment) {
    QStringList paths;
    QString userBase = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (!QDir::isAbsolutePath(userBase)) {
        const QString home = environment.value(QStringLiteral("HOME"));
        userBase = QDir::isAbsolutePath(home) ? home + QStringLiteral("/.config") : QString();
    }
    if (!userBase.isEmpty())
        paths << OverrideIn(userBase);
    QString machineBases = environment.value(QStringLiteral("XDG_CONFIG_DIRS"));
    if (machineBases.isEmpty())
        machineBases = QStringLiteral("/etc/xdg");
    for (const QString &folder : machineBases.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString path = OverrideIn(folder);
        if (QDir::isAbsolutePath(folder) && !paths.contains(path))
            paths << path;
    }
    return paths;
}

std::optional<KeyTable> ReadConfigOverride(const QString &path, QString *error) {
    // Only a regular file: opening a pipe or a device could wait forever or never end.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        *error = info.isSymLink() && !info.exists() ? QStringLiteral("it is a link to nothing")
                                                    : QStringLiteral("it is not a regular file");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray data = file.read(kMaxConfigOverrideBytes + 1);
    if (file.error() != QFile::NoError) {
        *error = file.errorString();
        return std::nullopt;
    }
    return ParseConfigOverride(data, error);
}

std::optional<KeyTable> ParseConfigOverride(const QByteArray &data, QString *error) {
    if (data.size() > kMaxConfigOverrideBytes) {
        *error = QStringLiteral("it is larger than %1 bytes").arg(kMaxConfigOverrideBytes);
        return std::nullopt;
    }
    if (data.contains('\0')) {
        *error = QStringLiteral("it holds a zero byte, it is not a text file");
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (utf8.hasError()) {
        *error = QStringLiteral("it is not UTF-8 text");
        return std::nullopt;
    }
    return ParseLines(text, error);
}

KeyTable WithConfigOverrides(const KeyTable &shipped, const QProcessEnvironment &environment) {
    KeyTable merged;
    for (const QString &path : ConfigOverridePaths(environment)) {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            continue;
        QString error;
        const std::optional<KeyTable> table = ReadConfigOverride(path, &error);
        if (!table) {
            Log(QStringLiteral("Settings file \"%1\" is not used: %2.").arg(path, error));
            continue;
        }
        Log(QStringLiteral("Settings from \"%1\"").arg(path));
        merged.AddDefaults(*table);
    }
    merged.AddDefaults(shipped);
    return merged;
}
