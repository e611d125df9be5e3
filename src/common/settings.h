// Where the program finds its shipped data, and the addresses that are settings rather than code.
// Every value can be overridden by an environment variable (used by tests) and otherwise comes
// from the program's QSettings, with the defaults below.
#pragma once

#include <QString>

namespace tarvena {

// The folder of shipped data (compilation lists, help pages, examples): TARVENA_DATA_DIR when set,
// else "data" next to the executable, else the source tree's data folder.
QString dataFolder();

// The maker's web site, handed to the system's browser (TARVENA_WEBSITE, setting "web/site").
QString websiteAddress();

// A REACLIB library of the user's whose rate for the rate window's reaction is shown beside the
// computed rate as the column "REACLIB" (TARVENA_REACLIB_LIBRARY, setting "rate/reaclibLibrary");
// empty when none is named, and then no column is added.
QString reaclibLibraryFile();

// The label of the sets a REACLIB export writes, 4 characters (TARVENA_REACLIB_LABEL, setting
// "rate/reaclibLabel", default "trva"); an export remembers the label it was given in the setting
// (not while the environment variable overrides it).
QString reaclibLabel();
void setReaclibLabel(const QString &label);

} // namespace tarvena
