#pragma once

#include <QString>

class QWidget;

// A window's placement (show state and normal rectangle) kept in the settings section of its
// prefix followed by "WindowPos".
class CWindowPos
{
public:
    static void Save(const QWidget *window, const QString &prefix);
    // Applies a stored placement; nothing when none was stored.
    static void Restore(QWidget *window, const QString &prefix);
};
