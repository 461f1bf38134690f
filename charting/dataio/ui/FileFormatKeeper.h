#pragma once

#include "platform/runtime/RtError.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class clsFileFormat;

// The keeper of the loaded file formats that the format editor works through. The import
// control holds that list in the program; the editor only asks it to load the formats, hand
// them out, make an empty one, store a new one as a file and delete a format's file. Format
// objects are shared: the editor changes and saves the keeper's own objects.
class FileFormatKeeper
{
public:
    using Format = std::shared_ptr<clsFileFormat>;

    virtual ~FileFormatKeeper() = default;

    // Rebuilds the list from the program folder (given with its trailing separator): slot 1
    // the built-in format, then the definition files.
    virtual void LoadFormats(const QString &path) = 0;
    // The formats in slot order: position + 1 is the format id.
    virtual QList<Format> GetFileFormats() const = 0;
    // A new, empty format, not added to the list.
    virtual Format CreateNewFormat() = 0;
    // Writes the new format to a file of its own, appends it and sets id to its new slot.
    virtual RtStatus SaveNewFormat(const Format &format, int32_t &id) = 0;
    // Deletes the definition file at the path and loads the formats again.
    virtual RtStatus DeleteFormat(const QString &path) = 0;
};
