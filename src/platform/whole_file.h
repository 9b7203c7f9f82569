#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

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

// The new file of a whole-file write is named after its target: the target's
// name, a point and six letters ("GetStorage.gs.AbCdEf"). A program killed
// before the rename leaves it beside the target (on Linux only during the
// rename; on file systems without unnamed temporary files and on Windows
// during the whole write), and the target keeps its previous content.
//
// Removes, from the folder of `path`, the files that a write of `path` leaves
// so, and nothing else: not the target, not a name with another ending, not
// a link or a folder. Run when the program starts to use the file, before any
// write of it. Returns the names removed (each also logged).
QStringList removeStrayWrites(const QString& path);
// The same for every target in `folder` whose whole name matches
// `targetNames` (a family of files, such as the ticket copies). `candidates`
// (wildcards) narrows what the folder lists to those names and their six
// letters, so that a large folder (the documents) is not read entry by entry.
QStringList removeStrayWrites(const QString& folder, const QRegularExpression& targetNames,
                              const QStringList& candidates);

}  // namespace platform
