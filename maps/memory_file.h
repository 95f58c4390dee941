// The memory file: memory variables kept on disk across a step that
// releases them all. One 32-byte header per variable, then its value
// bytes; one 0x1A at the end.
#ifndef VELLORIN_MAPS_MEMORY_FILE_H_
#define VELLORIN_MAPS_MEMORY_FILE_H_

#include <string>

#include "convert/runtime.h"

namespace vellorin {

// Saves every variable whose name matches the mask ("*" matches all), in
// descending byte order of the names. ".mem" is added to a name without
// extension. A file that cannot be made raises "BASE" 2006 "Create error"
// (Retry, Default: nothing is saved); one that cannot be written whole,
// 2006 "Write error" (Quit only).
void SaveMemory(Runtime& rt, const std::string& name, const std::string& mask);
// Releases every variable, then creates those the file holds, owned by the
// running procedure. A file that cannot be opened or read raises "BASE"
// 2005 "Open error" or "Read error" (Retry, Default: nothing comes back).
void RestoreMemory(Runtime& rt, const std::string& name);

}  // namespace vellorin

#endif  // VELLORIN_MAPS_MEMORY_FILE_H_
