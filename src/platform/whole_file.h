#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace platform {

// Writes `bytes` as the whole content of the file at `path`, or nothing: they
// go to a new file beside it, which is flushed to the disk and then renamed
// over the old one. Every step is checked, a short write and a failed flush
// included (a full disk), so a write that does not complete leaves the
// previous file as it was and no partial file behind. `permissions`, when
// given, are set before the first byte; otherwise the new file keeps those of
// the file it replaces. A link at `path` is written through to its target,
// whose folder then holds the new file. Returns why it failed; none when the
// file was written.
std::optional<QString> writeWholeFile(const QString& path, const QByteArray& bytes,
                                      std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// The new file of a whole-file write is named after its target, this mark and
// sixteen lowercase hexadecimal digits ("GetStorage.gs.vx-write-0f3a...").
// A program killed before the rename leaves it beside the target, which keeps
// its previous content.
inline constexpr char kUnfinishedWriteMark[] = ".vx-write-";
// How old such a file must be before a start removes it. Another copy of the
// program (several tills sharing one folder of ticket copies, even from other
// computers) may be writing it right now: a write lasts well under a second,
// so a new file not written to for a day was left by a write that ended
// without its rename. A day, not minutes, so that clocks that disagree (a
// file server's, a till set to the wrong hour) never make a write look old.
inline constexpr std::chrono::hours kUnfinishedWriteAge{24};

// Removes, from the folder of `path`, the new files that writes of `path`
// left (named as above and older than kUnfinishedWriteAge), and nothing
// else: not the target, not a name without the exact mark and digits (a
// person's "GetStorage.gs.backup"), not a link or a folder. Run when the
// program starts to use the file, before any write of it. Returns the names
// removed (each also logged).
QStringList removeStrayWrites(const QString& path);
// The same for every target in `folder` whose whole name matches
// `targetNames` (a family of files, such as the ticket copies).
// `targetWildcards` (such as "ticket_*.txt") narrow what the folder lists to
// those targets' new files, so that a large folder is not read entry by entry.
QStringList removeStrayWrites(const QString& folder, const QRegularExpression& targetNames,
                              const QStringList& targetWildcards);

}  // namespace platform
