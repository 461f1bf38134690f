#pragma once

#include <QString>

class QImage;

// Writes a placeable Windows metafile: a header with the picture's frame in twips and one
// record that stretches a device-independent bitmap of the picture over that frame. Programs
// that read .wmf files show it at its size in inches.
namespace WmfWriter {

// False when the file cannot be written or the frame does not fit the format (32767 twips).
bool writeImage(const QString &path, const QImage &image, int widthTwips, int heightTwips);

} // namespace WmfWriter
