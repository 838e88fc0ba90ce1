// A fresh directory for one test, removed with everything in it afterwards,
// and the whole-file reads and writes that tests check files with.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace zq::test {

// The bytes of a file; empty when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes as the whole file.
inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class TempDir {
 public:
  TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}
  // A directory made below base.
  explicit TempDir(const std::string& base) {
    std::string tmpl = (std::filesystem::path(base) / "zq-test-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl + '/';
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, ending in '/' (as configuration directories are kept);
  // empty when none could be made.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

  // Writes a file below the directory (its directories are made); its path.
  std::string write(const std::string& name, std::string_view bytes) const {
    std::filesystem::path p = path_ + name;
    std::filesystem::create_directories(p.parent_path());
    write_file(p.string(), bytes);
    return p.string();
  }
  std::string read(const std::string& name) const { return read_file(path_ + name); }
  std::string mkdir(const std::string& name) const {
    std::filesystem::create_directories(path_ + name);
    return path_ + name;
  }
  // Copies every file of another directory (a demo installation) in here.
  void copy_from(const std::string& from) const {
    std::filesystem::copy(from, path_, std::filesystem::copy_options::recursive |
                                           std::filesystem::copy_options::overwrite_existing);
  }
  // Copies the demo installation in here as a single-user installation:
  // without its user register nobody signs on and every module is allowed
  // (tests of sign-on and rights copy the register back or make their own).
#ifdef ZQ_BUILD_DIR
  void copy_demo() const {
    copy_from(std::string(ZQ_BUILD_DIR) + "/demo");
    std::filesystem::remove(path_ + "DEFAULT.BND");
    std::filesystem::remove(path_ + "RESTORE.BND");
  }
#endif

 private:
  std::string path_;
};

}  // namespace zq::test
