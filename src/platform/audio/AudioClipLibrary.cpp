/*
 * Keeps clips in a map by name, beside a list that remembers the order in which names first
 * appeared. Folders are read either at once or on first use, and both ways end in AddLoaded, the
 * one place that changes the map and the list. Lookups and additions call LoadPending first, so a
 * deferred folder behaves as if it had been loaded when it was named.
 */
#include "platform/audio/AudioClipLibrary.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "platform/core/Log.h"

namespace tether {

namespace {
// One file; a failure is logged, naming the file.
AudioClipLoadResult LoadWavLogged(const std::string& path) {
    AudioClipLoadResult r = AudioClip::LoadWav(path);
    if (!r) Log::Write("audio: " + r.error);
    return r;
}

// Every "*.wav" file directly in `folder`, in file-name order. A file that fails is logged and listed
// in the report, and the others still load.
std::vector<std::shared_ptr<AudioClip>> ReadFolder(const std::string& folder, AudioFolderLoadReport& report) {
    namespace fs = std::filesystem;
    std::vector<std::shared_ptr<AudioClip>> clips;
    std::error_code ec;
    std::vector<fs::path> files;
    // Both the constructor and increment report through ec instead of throwing, and ec is tested
    // again after the loop because an error can also end the walk midway.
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
        return clips;
    }
    // Directory order is unspecified, so sorting makes the outcome repeatable when stems collide:
    // "a.WAV" sorts before "a.wav", and the later one replaces it.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        AudioClipLoadResult r = LoadWavLogged(p.string());
        if (r) {
            ++report.loaded;
            clips.push_back(std::move(r.clip));
        } else {
            report.errors.push_back(std::move(r.error));
        }
    }
    return clips;
}
}  // namespace

AudioFolderLoadReport AudioClipLibrary::LoadFolder(const std::string& folder) {
    AudioFolderLoadReport report;
    // The whole folder is read before the first Add. That Add may load a pending folder, whose
    // results do not appear in this report.
    for (auto& clip : ReadFolder(folder, report)) Add(std::move(clip));
    return report;
}

void AudioClipLibrary::LoadFolderOnUse(std::string folder) {
    // There is room for one pending folder, so an earlier one is loaded now rather than forgotten.
    LoadPending();
    pendingFolder_ = std::move(folder);
}

AudioFolderLoadReport AudioClipLibrary::LoadPending() const {
    AudioFolderLoadReport report;
    if (pendingFolder_.empty()) return report;
    // The field is emptied before reading starts, so a folder is tried once, even when it turns
    // out to be unreadable.
    const std::string folder = std::exchange(pendingFolder_, {});
    for (auto& clip : ReadFolder(folder, report)) AddLoaded(std::move(clip));
    return report;
}

AudioClipLoadResult AudioClipLibrary::LoadFile(const std::string& path) {
    AudioClipLoadResult r = LoadWavLogged(path);
    if (r) Add(r.clip);
    return r;
}

void AudioClipLibrary::Add(std::shared_ptr<AudioClip> clip) {
    // A folder still to be loaded was named first, so its clips come first and this one replaces them.
    LoadPending();
    AddLoaded(std::move(clip));
}

void AudioClipLibrary::AddLoaded(std::shared_ptr<AudioClip> clip) const {
    if (!clip) return;
    // The name is copied out first because the clip is moved away in the next statement and the
    // list may still need it.
    std::string name = clip->name();
    auto [it, inserted] = byName_.insert_or_assign(name, std::move(clip));
    // A replacement keeps the name's original place in the list, so names_ holds no duplicates.
    if (inserted) names_.push_back(std::move(name));
}

std::shared_ptr<AudioClip> AudioClipLibrary::Find(std::string_view name) const {
    LoadPending();
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

}  // namespace tether
