// kwzpack: packs a main script path and files into a project data file, with the engine's encoder.
//
//   kwzpack --info MAIN_SCRIPT [OUT.kwz]
//   kwzpack OUT.kwz MAIN_SCRIPT [FILE | --as STORED SOURCE] ...
//
// The first form packs the project of MAIN_SCRIPT in the current folder exactly as the engine's
// exporter does: the files its export-info file marks "include" (or the main script alone when
// there is no such file), found with the same lookups and extensions and stored under their listed
// paths. It writes OUT.kwz (default data.kwz) and prints the exporter's log lines; files marked
// "copy" are left to the caller, and a copy line whose path leaves the folder is warned about. A
// listed "include" file that cannot be found or read fails the pack, unlike in the exporter.
//
// Options are taken only where the usage shows them: any other argument starting with "--" is a
// usage error.
//
// Each FILE is read from the disk and stored under its path exactly as given (so give the paths
// the game will ask for, relative to the folder the game runs in). "--as STORED SOURCE" stores the
// file read from SOURCE under the path STORED. The main script is stored under MAIN_SCRIPT too,
// read from that path, unless a listed file already carries that path or no such file exists
// (the game then loads it from the disk). Files are packed in the order given; a path given twice
// is packed twice and the later copy wins. Exit status 0 on success, 1 on any failure (nothing is
// written then), 2 on a usage error.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "storage/export.h"
#include "storage/file.h"
#include "storage/project.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: kwzpack --info MAIN_SCRIPT [OUT.kwz]\n"
                 "       kwzpack OUT.kwz MAIN_SCRIPT [FILE | --as STORED SOURCE] ...\n");
    return 2;
}

// The exporter's own steps: the export list of the project, then the packing it does.
int pack_from_export_info(const std::string& root, const std::string& out_path) {
    bramo::file::init_files();
    bramo::file::newprj(root);
    bramo::file::_readprj();
    std::string bytes;
    if (!bramo::file::_pack_project(root, bramo::file::__files, bytes, nullptr, true)) return 1;
    int err = 0;
    if (bramo::file::_write_whole(out_path, bytes, err) != bramo::file::io_e::ok) {
        std::fprintf(stderr, "kwzpack: %s: %s\n", out_path.c_str(), std::strerror(err));
        return 1;
    }
    return 0;
}

bool read_source(const std::string& source, std::string& out) {
    int err = 0;
    switch (bramo::file::_read_whole(source, out, err)) {
        case bramo::file::io_e::ok:
            return true;
        case bramo::file::io_e::too_large:
            std::fprintf(stderr, "kwzpack: %s: too large\n", source.c_str());
            return false;
        default:
            std::fprintf(stderr, "kwzpack: %s: %s\n", source.c_str(), std::strerror(err));
            return false;
    }
}

// An option word where the usage puts a name: a mistake, never a file named "--as".
bool is_option(const char* arg) { return std::strncmp(arg, "--", 2) == 0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--info") == 0) {
        if (argc < 3 || argc > 4) return usage();
        for (int i = 2; i < argc; ++i)
            if (is_option(argv[i])) return usage();
        return pack_from_export_info(argv[2], argc == 4 ? argv[3] : "data.kwz");
    }
    if (argc < 3 || is_option(argv[1]) || is_option(argv[2])) return usage();
    const std::string out_path = argv[1];
    const std::string root = argv[2];

    std::vector<std::pair<std::string, std::string>> files;  // stored path, source path
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--as") == 0) {
            if (i + 2 >= argc || is_option(argv[i + 1]) || is_option(argv[i + 2])) return usage();
            files.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (is_option(argv[i])) {
            return usage();
        } else {
            files.emplace_back(argv[i], argv[i]);
        }
    }
    bool root_listed = false;
    for (const auto& f : files) root_listed = root_listed || f.first == root;
    if (!root_listed && bramo::file::file_exists(root)) files.insert(files.begin(), {root, root});

    std::string blob;
    if (bramo::file::_prj_begin(blob, root) != 0) {
        std::fprintf(stderr, "kwzpack: main script path is longer than 65535 bytes\n");
        return 1;
    }
    for (const auto& [stored, source] : files) {
        std::string content;
        if (!read_source(source, content)) return 1;
        const int rc = bramo::file::_prj_add(blob, stored, std::move(content));
        if (rc == bramo::file::prj_unfit) {
            std::fprintf(stderr, "kwzpack: %s: path over 65535 bytes or data over 4 GiB\n", stored.c_str());
            return 1;
        }
        if (rc != 0) {
            std::fprintf(stderr, "kwzpack: %s: compression failed with error code %d\n", stored.c_str(), rc);
            return 1;
        }
    }
    std::string bytes;
    const int rc = bramo::file::_prj_seal(blob, bytes);
    if (rc != 0) {
        std::fprintf(stderr, "kwzpack: compressing the data file failed with error code %d\n", rc);
        return 1;
    }
    int err = 0;
    if (bramo::file::_write_whole(out_path, bytes, err) != bramo::file::io_e::ok) {
        std::fprintf(stderr, "kwzpack: %s: %s\n", out_path.c_str(), std::strerror(err));
        return 1;
    }
    return 0;
}
