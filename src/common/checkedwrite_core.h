// The one writer of every file the program makes (documents, exports, the command line's --out),
// free of any toolkit so that the windows and the command line share it.
//
// A file is replaced only by a complete new file: the bytes go to a temporary file in the
// target's folder, every write and the final flush are checked, and only then does the new file
// take the target's name. On any failure (a full disk, a file-size limit, a read-only folder) the
// temporary file is removed and the old file stays as it was.
//
// Only a regular file is ever replaced. A folder, a device node, a FIFO or a socket of that name is
// refused (/dev/null must not become a regular file), and so is any file named in `keep` (compared
// by device and inode, so another path to the same file is caught too): the command line keeps
// the document it reads. A symbolic link is followed and the file it leads to is replaced; the
// link stays. A replaced file keeps its permission bits (a 0600 file stays private); a new file
// gets the permissions any new file of the user gets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvena {

// Writes `bytes` to `path`. Returns an empty string on success, otherwise the reason for the
// failure: the system's words ("No space left on device", "File too large", "Permission
// denied") or why the target is not replaced ("it is a folder", "it is the input document ...").
std::string WriteFileChecked(const std::string &path, std::string_view bytes,
                             const std::vector<std::string> &keep = {});

// Test seam: while set, every checked write fails after `bytesBeforeFault` bytes of the file with
// the system error `errorNumber` (ENOSPC for a full disk), as a failing device would.
// std::nullopt restores normal writing.
struct InjectedWriteFault {
  std::int64_t bytesBeforeFault = 0;
  int errorNumber = 0;
};
void setInjectedWriteFault(std::optional<InjectedWriteFault> fault);

} // namespace tarvena
