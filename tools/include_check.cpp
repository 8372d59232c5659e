// include_check: the folder graph of the sources follows tools/layers.txt.
//
//   include_check ROOT [LAYERS]
//
// Reads the layers (LAYERS, by default ROOT/tools/layers.txt), then every
// .h and .cpp file under ROOT (hidden folders and build folders skipped),
// and reports each quoted #include that reaches a folder its own folder may
// not use, each source folder the layers do not name, and each faulty line
// of the layers. Exit status 0 when all holds, 1 otherwise, 2 for a usage
// error.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layers {
  std::vector<std::string> order;                     // folders, as written
  std::map<std::string, std::set<std::string>> uses;  // folder -> every folder it may include
  std::vector<std::string> errors;
};

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// "<folder>/tests" builds on the folder itself; its line (if any) adds more.
std::string TestsOwner(const std::string& node) {
  const std::string suffix = "/tests";
  if (node.size() > suffix.size() && node.compare(node.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return node.substr(0, node.size() - suffix.size());
  }
  return {};
}

Layers ReadLayers(std::istream& in) {
  Layers l;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    if (Words(line).empty()) continue;
    const size_t colon = line.find(':');
    const std::vector<std::string> head = Words(line.substr(0, colon));
    const std::string where = "layers line " + std::to_string(number) + ": ";
    if (colon == std::string::npos || head.size() != 1) {
      l.errors.push_back(where + "expected \"folder: folders it builds on\"");
      continue;
    }
    const std::string& folder = head[0];
    if (l.uses.count(folder)) {
      l.errors.push_back(where + folder + " is named twice");
      continue;
    }
    std::set<std::string> uses{folder};
    if (const std::string owner = TestsOwner(folder); !owner.empty()) {
      if (!l.uses.count(owner)) l.errors.push_back(where + owner + " must come before " + folder);
      else uses.insert(l.uses[owner].begin(), l.uses[owner].end());
    }
    for (const std::string& below : Words(line.substr(colon + 1))) {
      auto it = l.uses.find(below);
      if (it == l.uses.end()) {
        l.errors.push_back(where + folder + " builds on " + below +
                           ", which is not on an earlier line (an upward edge or a cycle)");
        continue;
      }
      uses.insert(it->second.begin(), it->second.end());
    }
    l.order.push_back(folder);
    l.uses[folder] = std::move(uses);
  }
  return l;
}

bool IsSource(const fs::path& p) { return p.extension() == ".h" || p.extension() == ".cpp"; }

bool Skipped(const fs::path& dir) {
  const std::string name = dir.filename().string();
  return name.empty() || name[0] == '.' || name.rfind("build", 0) == 0 || name == "out";
}

// The longest folder of the layers that holds `rel` ("pc/dos/drives.h" ->
// "pc/dos"); empty when none does.
std::string FolderOf(const Layers& l, const std::string& rel) {
  std::string best;
  for (const std::string& f : l.order) {
    if (!TestsOwner(f).empty()) continue;
    if (rel.size() > f.size() && rel.compare(0, f.size(), f) == 0 && rel[f.size()] == '/' &&
        f.size() > best.size()) {
      best = f;
    }
  }
  return best;
}

// The node a file belongs to: its folder, or "<folder>/tests" for tests.
std::string NodeOf(const Layers& l, const std::string& rel) {
  const std::string folder = FolderOf(l, rel);
  if (folder.empty()) return {};
  const std::string inside = rel.substr(folder.size() + 1);
  const std::string name = fs::path(rel).filename().string();
  const bool test = inside.rfind("tests/", 0) == 0 ||
                    (name.size() > 9 && name.compare(name.size() - 9, 9, "_test.cpp") == 0);
  return test ? folder + "/tests" : folder;
}

const std::set<std::string>& UsesOf(Layers& l, const std::string& node) {
  auto it = l.uses.find(node);
  if (it != l.uses.end()) return it->second;
  // A tests node without a line of its own builds on its folder alone.
  std::set<std::string> uses = l.uses[TestsOwner(node)];
  uses.insert(node);
  return l.uses[node] = std::move(uses);
}

// The quoted includes of a file.
std::vector<std::string> Includes(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') continue;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) continue;
    const size_t open = line.find('"', i + 7);
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close != std::string::npos) out.push_back(line.substr(open + 1, close - open - 1));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: include_check ROOT [LAYERS]\n";
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path layers_path = argc == 3 ? fs::path(argv[2]) : root / "tools" / "layers.txt";
  std::ifstream layers_file(layers_path);
  if (!layers_file) {
    std::cerr << "include_check: cannot read " << layers_path.string() << "\n";
    return 2;
  }
  Layers layers = ReadLayers(layers_file);
  std::vector<std::string> errors = layers.errors;

  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory() && Skipped(it->path())) {
      it.disable_recursion_pending();
    } else if (it->is_regular_file() && IsSource(it->path())) {
      files.push_back(it->path());
    }
  }
  if (ec) {
    std::cerr << "include_check: cannot read " << root.string() << ": " << ec.message() << "\n";
    return 2;
  }
  std::sort(files.begin(), files.end());

  std::set<std::string> unknown;
  for (const fs::path& file : files) {
    const std::string rel = fs::relative(file, root).generic_string();
    const std::string node = NodeOf(layers, rel);
    if (node.empty()) {
      const std::string dir = fs::path(rel).parent_path().generic_string();
      if (unknown.insert(dir).second) {
        errors.push_back(rel + ": folder " + (dir.empty() ? "." : dir) + " is not in the layers");
      }
      continue;
    }
    const std::set<std::string>& uses = UsesOf(layers, node);
    for (const std::string& inc : Includes(file)) {
      if (!fs::exists(root / inc)) continue;  // beside the file, generated, or a system header
      const std::string target = NodeOf(layers, fs::path(inc).lexically_normal().generic_string());
      if (target.empty() || uses.count(target)) continue;
      errors.push_back(rel + ": includes " + inc + ", but " + node + " does not build on " + target);
    }
  }

  for (const std::string& e : errors) std::cerr << e << "\n";
  if (!errors.empty()) {
    std::cerr << "include_check: " << errors.size() << " problem(s); the layers are in "
              << layers_path.string() << "\n";
    return 1;
  }
  return 0;
}
