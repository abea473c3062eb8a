#pragma once

#include <QString>

namespace zeltak {

// The folder the running program's file is in, found without QCoreApplication (which may not
// exist yet), links resolved; empty when the system does not say. The program's own files
// (its catalogues) are looked for there, never in a folder named relative to nothing.
QString programFolder();

} // namespace zeltak
