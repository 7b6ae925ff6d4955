// A sound as the game refers to it: a name, its length and where its samples are.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace velmora {

// Shared by every source that plays it (std::shared_ptr<AudioClip>).
struct AudioClip {
    std::string name;
    float length = 0;            // seconds at pitch 1
    std::filesystem::path file;  // the samples, for a backend that plays them; may be empty headless
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace velmora
