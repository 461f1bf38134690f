#pragma once

// How a connection writes its log. The engine writes every page of a commit to the log in two
// writes of its own (the page's header, then the page); a connection that commits often, as an
// import does every few hundred lines, spends more time asking the system to write than
// writing. Through the file system of this namespace the pages a connection appends to its log
// gather in memory and reach the file in one write, made within the write of the commit's last
// page: before the engine makes the commit visible to other connections, and with that write's
// failure as the commit's. Every other file, and everything else done with the log, goes
// straight to the file system it wraps.
namespace JetLogWrites {

// The name to open a connection with: a file system over the default one at the time (a test's
// failing disk included), registered once for each default it wraps.
const char *fileSystem();

} // namespace JetLogWrites
