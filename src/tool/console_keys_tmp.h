/*
 * Declares the three button functions, each keyed by a button name and a player number.
 */
#pragma once
#include <string>
namespace bramo::input {
void defbtn(const std::string& name, int player, const std::string& inputs);
bool btn(const std::string& name, int player);
bool btnp(const std::string& name, int player);
}
