/*
 * Adds the audio component type to the registry the caller passes.
 */
#include "platform/audio/AudioTypes.h"

#include "platform/audio/AudioSource.h"

namespace tether {

void RegisterAudioTypes(TypeRegistry& registry) {
    registry.Add<AudioSource>();
}

}  // namespace tether
