#pragma once
// The project data file. (Placeholder until the storage module lands.)
#include <string>

namespace bramo::file {

// Reads and indexes a project data file; hands its main script to the script runtime.
bool loadprj(const std::string& name);
// Records the running project's name (used by the exporter).
void newprj(const std::string& name);
// Exports the loaded project.
void expprj(const std::string& name);

}  // namespace bramo::file
