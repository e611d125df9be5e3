// The windows' side of the one checked writer (common/checkedwrite_core.h): a failed write never
// costs the user the previous file, and only a regular file is ever replaced.
#pragma once

#include "common/checkedwrite_core.h"

#include <QByteArray>
#include <QString>

namespace tarvena {

// Writes `bytes` to `fileName`. Returns an empty string on success, otherwise the system's reason
// for the failure ("No space left on device", "File too large", "Permission denied", ...).
QString writeFileChecked(const QString &fileName, const QByteArray &bytes);

// The message every failed save shows: the file, the reason, and that the old file is kept.
QString failedWriteMessage(const QString &fileName, const QString &reason);

} // namespace tarvena
