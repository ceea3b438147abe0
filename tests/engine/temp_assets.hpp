#pragma once
// A throw-away assets folder for tests that load scene files: made fresh under the system's
// temporary folder and removed again when the test is done.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

class TempAssets {
public:
    TempAssets() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brimlow-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        dir_ = pattern;
    }
    ~TempAssets() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    const std::filesystem::path& Dir() const { return dir_; }
    // Writes `text` to DIR/relative, making the folders on the way; returns the full path.
    std::filesystem::path Write(const std::string& relative, const std::string& text) const {
        std::filesystem::path file = dir_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // A scene file as LoadSceneNow(name) finds it.
    std::filesystem::path Scene(const std::string& name, const std::string& text) const {
        return Write("scenes/" + name + ".json", text);
    }

private:
    std::filesystem::path dir_;
};

} // namespace testing_support
