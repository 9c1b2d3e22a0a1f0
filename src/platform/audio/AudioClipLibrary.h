#pragma once
// Clips by name, for data files that refer to clips by name.
//
// Ownership: the library holds a shared reference to each clip it has; a clip it hands out stays
// valid as long as its holder keeps it, whatever happens to the library afterwards. Adding a clip
// under a name already present replaces the library's entry (holders of the old clip keep it).
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace tether {

struct AudioFolderLoadReport {
    int loaded = 0;
    // One line per file that could not be loaded, each naming the file; the folder itself when it
    // cannot be read.
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

class AudioClipLibrary {
  public:
    // Loads every "*.wav" file directly in `folder` (in file-name order), each named after its file
    // stem. A file that fails is logged and listed in the report, and the others still load.
    AudioFolderLoadReport LoadFolder(const std::string& folder);
    // The same folder, loaded on the first lookup (Find, Contains, names, size) or LoadPending,
    // whichever comes first: a start need not wait to read sounds that nothing plays yet. What
    // fails to load is logged then.
    void LoadFolderOnUse(std::string folder);
    // Loads a folder named by LoadFolderOnUse that is not loaded yet; an empty report when none is.
    AudioFolderLoadReport LoadPending() const;
    // Loads one file; on failure logs the error and returns it (the library is unchanged).
    AudioClipLoadResult LoadFile(const std::string& path);
    void Add(std::shared_ptr<AudioClip> clip);

    // Null when no clip has that name.
    std::shared_ptr<AudioClip> Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    // Names in the order the clips were first added.
    const std::vector<std::string>& names() const {
        LoadPending();
        return names_;
    }
    size_t size() const { return names().size(); }

  private:
    void AddLoaded(std::shared_ptr<AudioClip> clip) const;

    // Mutable: loading a folder on its first lookup is the same library, only later.
    mutable std::string pendingFolder_;
    mutable std::unordered_map<std::string, std::shared_ptr<AudioClip>> byName_;
    mutable std::vector<std::string> names_;
};

}  // namespace tether
