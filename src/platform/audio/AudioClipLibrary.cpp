#include "platform/audio/AudioClipLibrary.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/core/Log.h"

namespace tether {

AudioFolderLoadReport AudioClipLibrary::LoadFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    AudioFolderLoadReport report;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::string ext = p.extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (ext == ".wav" && !it->is_directory()) files.push_back(p);
    }
    if (ec) {
        std::string error = folder + ": cannot read the sound folder (" + ec.message() + ")";
        Log::Write("audio: " + error);
        report.errors.push_back(std::move(error));
        return report;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        AudioClipLoadResult r = LoadFile(p.string());
        if (r)
            ++report.loaded;
        else
            report.errors.push_back(std::move(r.error));
    }
    return report;
}

AudioClipLoadResult AudioClipLibrary::LoadFile(const std::string& path) {
    AudioClipLoadResult r = AudioClip::LoadWav(path);
    if (r)
        Add(r.clip);
    else
        Log::Write("audio: " + r.error);
    return r;
}

void AudioClipLibrary::Add(std::shared_ptr<AudioClip> clip) {
    if (!clip) return;
    std::string name = clip->name();
    auto [it, inserted] = byName_.insert_or_assign(name, std::move(clip));
    if (inserted) names_.push_back(std::move(name));
}

std::shared_ptr<AudioClip> AudioClipLibrary::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

}  // namespace tether
