#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>

// A key of the per-user settings store addressed the way the downloader addressed its
// registry: a root and a backslash path ("Software\Ferrowtools\Tickhaul\Scheduling"). The
// product's own key lands in the program's settings file, section by section, so values written
// here and through the profile helpers are one and the same.
class CRegistryKey
{
public:
    enum class Root { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

    CRegistryKey();
    CRegistryKey(const QString &path, bool create);
    ~CRegistryKey() { Close(); }

    void Close();
    bool SetRootKey(Root root);           // the four predefined roots only; CurrentConfig is refused
    bool Open(const QString &path, bool create);
    bool CreateKey(const QString &path);
    bool KeyExists(const QString &path) const;
    bool DeleteKey(const QString &path);  // true when missing; a key with sub-keys stays
    QString KeyPath() const { return m_path; }

    bool ValueExists(const QString &name) const;
    bool DeleteValue(const QString &name);
    // Kinds of value as the registry numbered them: 1 text, 3 binary; 0 when missing. Integers
    // live as text in the settings file, shared with the profile helpers, so they report 1.
    enum ValueType { TypeNone = 0, TypeString = 1, TypeBinary = 3 };
    int GetValueType(const QString &name) const;
    int GetValueSize(const QString &name) const;   // bytes of the value (a text with its NUL); -1 when missing
    int GetSubKeyCount() const;
    int GetValueCount() const;

    // Texts of at most 254 characters, as the stored settings' strings are.
    QString ReadString(const QString &name, const QString &defaultText) const;
    bool WriteString(const QString &name, const QString &text);
    int ReadInt(const QString &name, int defaultValue) const;
    bool WriteInt(const QString &name, int value);
    // Four bytes as they lie in memory, stored as a binary value.
    int32_t ReadValue32(const QString &name, int32_t defaultValue) const { return ReadInt(name, defaultValue); }
    bool WriteValue32(const QString &name, int32_t value);
    double ReadDouble(const QString &name, double defaultValue) const;
    bool WriteDouble(const QString &name, double value);
    QDateTime ReadDateTime(const QString &name, const QDateTime &defaultValue) const;
    bool WriteDateTime(const QString &name, const QDateTime &value);
    bool ReadBlock8(const QString &name, std::array<int32_t, 2> &buffer) const;
    bool WriteBlock8(const QString &name, const std::array<int32_t, 2> &data);
    bool ReadBlock16(const QString &name, std::array<int32_t, 4> &buffer) const;
    bool WriteBlock16(const QString &name, const std::array<int32_t, 4> &data);

private:
    struct Location { QString file; QString group; };
    Location locate(const QString &path) const;
    QByteArray readBinary(const QString &name, bool &found) const;
    bool writeBinary(const QString &name, const QByteArray &data);

    Root m_root = Root::CurrentUser;
    QString m_path;
};
