#include "storage/project.h"

namespace bramo::file {

bool loadprj(const std::string&) { return false; }
void newprj(const std::string&) {}
void expprj(const std::string&) {}

}  // namespace bramo::file
