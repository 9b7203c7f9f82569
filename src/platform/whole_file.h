#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace platform {

// Writes `bytes` as the whole content of the file at `path`, or nothing: they
// go to a new file beside it, which is flushed to the disk and then renamed
// over the old one. Every step is checked, a short write and a failed flush
// included (a full disk), so a write that does not complete leaves the
// previous file as it was and no partial file behind. `permissions`, when
// given, are set before the first byte. Returns why it failed; none when the
// file was written.
std::optional<QString> writeWholeFile(const QString& path, const QByteArray& bytes,
                                      std::optional<QFileDevice::Permissions> permissions = std::nullopt);

}  // namespace platform
