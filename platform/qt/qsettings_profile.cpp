#include "platform/qt/qsettings_profile.h"

#include <QStandardPaths>
#include <QStringList>

namespace {

QString KeyOf(const std::string& section, const std::string& key) {
    return QString::fromStdString(section + "/" + key);
}

} // namespace

CQSettingsProfile::CQSettingsProfile()
    : m_settings(QStringLiteral("Maravex"), QStringLiteral("Ostrello Ftp")) {}

CQSettingsProfile::CQSettingsProfile(const QString& iniPath)
    : m_settings(iniPath, QSettings::IniFormat) {}

std::string CQSettingsProfile::GetString(const std::string& section, const std::string& key) const {
    const QVariant value = m_settings.value(KeyOf(section, key));
    // An INI value edited by hand with an unquoted comma reads back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    return value.toString().toStdString();
}

void CQSettingsProfile::WriteString(const std::string& section, const std::string& key,
                                    const std::string& value) {
    const QString name = KeyOf(section, key);
    const QString text = QString::fromStdString(value);
    // QSettings counts every setValue as a change, and a change is a rewrite of the file (with a
    // flush to disk) at the next sync: a value the file already holds is left alone.
    if (m_settings.contains(name) && m_settings.value(name).toString() == text)
        return;
    m_settings.setValue(name, text);
}

int CQSettingsProfile::GetInt(const std::string& section, const std::string& key,
                              int defaultValue) const {
    bool isNumber = false;
    const int value = m_settings.value(KeyOf(section, key)).toInt(&isNumber);
    return isNumber ? value : defaultValue;
}

void CQSettingsProfile::WriteInt(const std::string& section, const std::string& key, int value) {
    const QString name = KeyOf(section, key);
    bool isNumber = false;
    if (m_settings.contains(name) && m_settings.value(name).toInt(&isNumber) == value && isNumber)
        return; // as in WriteString
    m_settings.setValue(name, value);
}

void CQSettingsProfile::Remove(const std::string& section, const std::string& key) {
    const QString name = KeyOf(section, key);
    if (m_settings.contains(name)) // as in WriteString: no change, no rewrite
        m_settings.remove(name);
}

void CQSettingsProfile::RemoveSection(const std::string& section) {
    m_settings.beginGroup(QString::fromStdString(section));
    const bool any = !m_settings.allKeys().isEmpty();
    m_settings.endGroup();
    if (any) // as in WriteString
        m_settings.remove(QString::fromStdString(section));
}

void CQSettingsProfile::Sync() {
    m_settings.sync();
}

std::string OstrelloUserDataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {}; // no home folder: callers fall back to the program folder alone
    return (base + QStringLiteral("/Ostrello FTP")).toStdString();
}

std::string UserDownloadFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString();
}
