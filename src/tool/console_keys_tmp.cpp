/*
 * Button functions that register nothing; btn and btnp always return false.
 */
#include "tool/console_keys_tmp.h"
namespace bramo::input {
void defbtn(const std::string&, int, const std::string&) {}
bool btn(const std::string&, int) { return false; }
bool btnp(const std::string&, int) { return false; }
}
