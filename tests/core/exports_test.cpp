// The program exports exactly the LuaJIT API functions of the library it links, and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <vector>
#include <string>

namespace {

std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

bool is_lua_api(const std::string& name) {
    for (const char* p : {"lua_", "luaL_", "luaopen_", "luaJIT_"})
        if (name.rfind(p, 0) == 0) return true;
    return false;
}

// Names of nm's output lines ("address type name") whose type is in `types`.
std::set<std::string> symbols(const std::string& nm_out, const std::string& types, bool api_only) {
    std::set<std::string> out;
    std::istringstream in(nm_out);
    std::string l;
    while (std::getline(in, l)) {
        std::istringstream fields(l);
        std::vector<std::string> f;
        for (std::string w; fields >> w;) f.push_back(w);
        if (f.size() != 3 || f[1].size() != 1 || types.find(f[1][0]) == std::string::npos) continue;
        std::string name = f[2];
        if (auto at = name.find('@'); at != std::string::npos) name.resize(at);
        if (!api_only || is_lua_api(name)) out.insert(name);
    }
    return out;
}

TEST(Exports, ProgramExportsExactlyTheLuaJitApi) {
    const auto lib = symbols(run(std::string("nm --defined-only -g ") + LUAJIT_STATIC_LIB), "T", true);
    ASSERT_GT(lib.size(), 100u);
    // Every defined dynamic symbol of the program that is code. (Data objects of shared libraries
    // that the linker copies into the program, such as stdout, are not exports of ours.)
    const auto exported = symbols(run(std::string("nm -D --defined-only ") + BRAMO_PROGRAM), "TtWi", false);
    EXPECT_EQ(exported, lib);
}

}  // namespace
