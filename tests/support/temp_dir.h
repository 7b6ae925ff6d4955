// A fresh folder under the system's temporary directory, removed with everything in it at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace velmora::test {

class TempDir {
  public:
    TempDir() {
        std::filesystem::path pattern = std::filesystem::temp_directory_path() / "velmora-test-XXXXXX";
        std::string buffer = pattern.string();
        if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed for " + buffer);
        path_ = buffer;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace velmora::test
