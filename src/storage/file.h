#pragma once
// Paths and the current folder. (Placeholder until the storage module lands.)
#include <string>

namespace bramo::file {

// The current folder becomes the working directory.
void init_files();
// The path of `name` for opening; empty when not found and allow_missing is false.
std::string get_path(const std::string& name, bool set_load_path, bool allow_missing);
std::string get_path(const std::string& name, const std::string& ext, bool set_load_path, bool allow_missing);
// The first name prefix + counter + suffix that does not exist in the current folder.
std::string namefind(const std::string& prefix, const std::string& suffix, int digits);

}  // namespace bramo::file
